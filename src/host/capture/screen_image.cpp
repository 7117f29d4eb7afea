/*
 * Takes a still of the adapter's screen and saves it as a PNG. screenImage copies the visible
 * pixels as palette indices together with an 8-bit palette, screenRgb looks each index up to get
 * three colour bytes, and writeScreenPng hands those to libpng.
 */
#include "host/capture/screen_image.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

#include "pc/adapter.h"
#include "pc/dac.h"

namespace {

bool writePng(std::FILE* file, const std::vector<std::uint8_t>& rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this setjmp, so a failure in a later call frees
    // both structures here. The jump runs no destructors, so create no objects that need them
    // below.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::size_t y = 0; y < kScreenHeight; ++y) {
        png_write_row(png, rgb.data() + y * kScreenWidth * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::vector<std::uint8_t> screenPaletteOf(const std::uint8_t* dac) {
    std::vector<std::uint8_t> palette(kDacBytes);
    for (std::size_t i = 0; i < kDacBytes; ++i) {
        palette[i] = dacComponentTo8Bits(dac[i]);
    }
    return palette;
}

ScreenImage screenImage() {
    ScreenImage image;
    // Rows that lie past the end of video memory keep this index 0.
    image.pixels.assign(std::size_t{kScreenWidth} * kScreenHeight, 0);
    const std::uint8_t* memory = videoMemory();
    const std::size_t pitch = adapterBytesPerScanLine();
    for (std::size_t y = 0; y < kScreenHeight; ++y) {
        const std::size_t start = y * pitch;
        // Stopping here also keeps the unsigned subtraction below from wrapping round.
        if (start >= kVideoMemoryBytes) {
            break;
        }
        const std::size_t count = std::min<std::size_t>(kScreenWidth, kVideoMemoryBytes - start);
        std::copy(memory + start, memory + start + count,
                  image.pixels.begin() + static_cast<std::ptrdiff_t>(y * kScreenWidth));
    }
    image.palette = screenPaletteOf(dacTable());
    return image;
}

std::vector<std::uint8_t> screenRgb(const ScreenImage& image) {
    std::vector<std::uint8_t> rgb(image.pixels.size() * 3);
    for (std::size_t pixel = 0; pixel < image.pixels.size(); ++pixel) {
        // Index 5 reads palette bytes 15 to 17; index 255 needs bytes up to 767.
        const std::uint8_t* entry = image.palette.data() + image.pixels[pixel] * 3;
        std::copy(entry, entry + 3, rgb.begin() + static_cast<std::ptrdiff_t>(pixel * 3));
    }
    return rgb;
}

bool writeScreenPng(const std::string& path, const ScreenImage& image) {
    // Written under another name first, so no one sees half a picture under this one.
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = writePng(file, screenRgb(image));
    // Closing flushes buffered bytes and can fail on a full disk, so its result counts as much as
    // writePng's.
    const bool closed = std::fclose(file) == 0;
    // On failure, a picture already at path stays as it was.
    if (!(written && closed) || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
