// Reading through libpng and its setjmp error path, kept inside readIndexedPng; writing goes
// through files/png_file.h.
#include "png_io.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>

#include "files/png_file.h"

namespace libwriter {
namespace {

struct FileCloser {
    // unique_ptr skips the deleter for a null pointer, so a failed fopen never reaches fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports through longjmp; the message is kept so the throw happens outside it.
struct PngMessage {
    std::string text;
};

// libpng requires an error handler not to return. The text is copied into the caller's PngMessage
// before the jump, which lands at the setjmp in readIndexedPng.
void onPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngMessage*>(png_get_error_ptr(png));
    state->text = message;
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void onPngWarning(png_structp, png_const_charp) {}

} // namespace

Picture readIndexedPng(const std::string& path, Bytes* palette) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw Error("cannot open " + shownName(path) + ": " + std::strerror(errno));
    }
    // Checked before any libpng state exists, so a short or foreign file can simply throw with
    // nothing to free but the file handle.
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        throw Error(path + ": not a PNG file");
    }
    PngMessage message;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, onPngError, onPngWarning);
    if (png == nullptr) {
        throw Error(path + ": out of memory");
    }
    png_infop info = png_create_info_struct(png);
    // Everything with a destructor is made before setjmp, so the jump back skips none.
    Picture picture;
    // Once the read struct exists, problems found here are noted in this string instead of thrown,
    // so that every branch passes through the one png_destroy_read_struct below.
    std::string failure;
    std::vector<png_bytep> rows;
    if (info == nullptr) {
        failure = "out of memory";
    } else if (setjmp(png_jmpbuf(png)) != 0) {
        // Reached when libpng jumps back: setjmp returned 0 on the first pass and returns 1 now.
        failure = message.text.empty() ? "damaged PNG" : message.text;
    } else {
        png_init_io(png, file.get());
        // The eight signature bytes are already consumed, and libpng must be told so or it would
        // look for them again.
        png_set_sig_bytes(png, sizeof signature);
        // Indices past the PNG's own palette are kept as they are: they are the picture.
        png_set_check_for_invalid_index(png, 0);
        png_read_info(png, info);
        png_uint_32 width = png_get_image_width(png, info);
        png_uint_32 height = png_get_image_height(png, info);
        int colourType = png_get_color_type(png, info);
        int bitDepth = png_get_bit_depth(png, info);
        if (colourType != PNG_COLOR_TYPE_PALETTE) {
            failure = "not a palette-indexed PNG (colour type " + std::to_string(colourType) +
                      "); pictures and glyphs must be indexed";
        } else if (width > 0xFFFF || height > 0xFFFF) {
            failure = std::to_string(width) + "x" + std::to_string(height) +
                      " is larger than 65535 in width or height";
        } else if (std::uint64_t{width} * height > 16u << 20) {
            // The limit is 16,777,216 pixels, tested before the buffer is allocated: 4096x4096 is
            // read, 4097x4096 is refused.
            failure = std::to_string(width) + "x" + std::to_string(height) + " is too large";
        } else {
            if (bitDepth < 8) {
                // Spreads indices of 1, 2 or 4 bits to one byte each without scaling them, which
                // the row pointers below rely on: ten 4-bit pixels take 5 bytes in the file but 10
                // in memory.
                png_set_packing(png);
            }
            // Has to come before png_read_update_info, which settles the row layout from the
            // transformations asked for so far.
            png_set_interlace_handling(png);
            png_read_update_info(png, info);
            picture.width = static_cast<std::uint16_t>(width);
            picture.height = static_cast<std::uint16_t>(height);
            picture.pixels.assign(std::size_t{width} * height, 0);
            rows.resize(height);
            for (png_uint_32 y = 0; y < height; ++y) {
                // Rows point straight into picture.pixels, so that buffer must not be resized
                // until the image is read.
                rows[y] = picture.pixels.data() + std::size_t{y} * width;
            }
            png_read_image(png, rows.data());
            // Reads on to the closing chunk, so a file cut off after its pixel data still fails.
            png_read_end(png, nullptr);
            png_colorp colours = nullptr;
            int colourCount = 0;
            if (palette != nullptr &&
                png_get_PLTE(png, info, &colours, &colourCount) == PNG_INFO_PLTE) {
                // The caller's palette is replaced only after the whole image has been read, so a
                // failed read leaves it as it was. The entries belong to info and have to be
                // copied before it is destroyed.
                palette->clear();
                for (int i = 0; i < colourCount; ++i) {
                    palette->insert(palette->end(),
                                    {colours[i].red, colours[i].green, colours[i].blue});
                }
            }
        }
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (!failure.empty()) {
        throw Error(path + ": " + failure);
    }
    return picture;
}

void writeIndexedPng(const std::string& path, const Picture& picture, const Bytes& palette) {
    // Both checks run before the file is opened for writing, so unsuitable input does not touch
    // what is at path.
    if (picture.width == 0 || picture.height == 0) {
        throw Error(path + ": a PNG cannot hold a picture of width or height 0");
    }
    if (palette.size() != kPaletteBytes) {
        throw Error(path + ": the viewing palette must be 768 bytes");
    }
    // The pixels and palette are passed as pointers into the arguments, which outlive the write.
    const PngPicture png{picture.width, picture.height, PngColours::Indexed, picture.pixels.data(),
                         palette.data()};
    if (const OutputResult written = writePngFile(path, png); !written) {
        throw Error("cannot write " + shownName(path) + ": " + written.reason);
    }
}

} // namespace libwriter
