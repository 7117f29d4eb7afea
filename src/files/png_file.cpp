/*
 * Encodes a picture held in memory as an 8-bit PNG and can hand the result to the output rule.
 * encodePng checks the picture, builds the row pointers and palette libpng wants, then lets
 * writeImage make the libpng calls while append gathers their output in the caller's vector. A
 * libpng error stores its text in encodePng's message and jumps back into writeImage, which
 * returns false. The encoding is finished in memory before the path is opened, so a picture that
 * fails to encode leaves an existing file alone.
 */
#include "files/png_file.h"

#include <png.h>

#include <csetjmp>

namespace {

// libpng reports through longjmp; the message is kept for the caller.
void onError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // libpng does not allow an error handler to return; this lands at the setjmp in writeImage,
    // whose frame must still be active.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

std::size_t bytesPerPixel(PngColours colours) {
    switch (colours) {
    case PngColours::Rgb:
        return 3;
    case PngColours::Rgba:
        return 4;
    case PngColours::Indexed:
        return 1;
    }
    return 1;
}

int colourType(PngColours colours) {
    switch (colours) {
    case PngColours::Rgb:
        return PNG_COLOR_TYPE_RGB;
    case PngColours::Rgba:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    case PngColours::Indexed:
        return PNG_COLOR_TYPE_PALETTE;
    }
    return PNG_COLOR_TYPE_RGB;
}

// The libpng calls that may jump back, in a frame of their own that changes no local after
// setjmp; false when libpng failed.
bool writeImage(png_structp png, png_infop info, const PngPicture& picture, png_color* colours,
                png_bytepp rows, std::vector<std::uint8_t>* bytes) {
    // A jump runs no destructors, so this frame holds only plain pointers and references; the
    // vectors and strings belong to encodePng, which returns normally.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, bytes, append, noFlush);
    png_set_IHDR(png, info, picture.width, picture.height, 8, colourType(picture.colours),
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.colours == PngColours::Indexed) {
        // Must come before png_write_info, which writes the palette out; with all 256 entries
        // present, any index byte is valid.
        png_set_PLTE(png, info, colours, 256);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

} // namespace

bool encodePng(const PngPicture& picture, std::vector<std::uint8_t>& bytes, std::string& reason) {
    bytes.clear();
    if (picture.width == 0 || picture.height == 0 || picture.pixels == nullptr ||
        (picture.colours == PngColours::Indexed && picture.palette == nullptr)) {
        reason = "a PNG needs a width, a height, pixels and for indices a palette";
        return false;
    }
    std::string message;
    png_color colours[256] = {};
    if (picture.palette != nullptr) {
        for (std::size_t i = 0; i < 256; ++i) {
            colours[i] = {picture.palette[3 * i], picture.palette[3 * i + 1],
                          picture.palette[3 * i + 2]};
        }
    }
    // Widened before multiplying, so a large width cannot wrap at 32 bits. An Rgb picture 640 wide
    // has 1920 bytes a row, so row 2 starts at byte 3840.
    const std::size_t rowBytes = std::size_t{picture.width} * bytesPerPixel(picture.colours);
    std::vector<png_bytep> rows(picture.height);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // libpng takes rows as writable though it only reads them.
        rows[y] = const_cast<png_bytep>(picture.pixels + y * rowBytes);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, onError, onWarning);
    if (png == nullptr) {
        reason = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    const bool ok = info != nullptr && writeImage(png, info, picture, colours, rows.data(), &bytes);
    if (info == nullptr) {
        message = "out of memory";
    }
    // Reached after success and failure alike, since writeImage turns the jump into a return
    // value.
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!ok) {
        reason = message.empty() ? "cannot make the PNG" : message;
        // Drops whatever append had gathered before the failure, so the caller never gets part of
        // a PNG.
        bytes.clear();
    }
    return ok;
}

OutputResult writePngFile(const std::string& path, const PngPicture& picture) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!encodePng(picture, bytes, reason)) {
        return OutputResult{false, EINVAL, reason};
    }
    return writeOutputFile(path, bytes.data(), bytes.size());
}
