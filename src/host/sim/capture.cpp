#include "host/sim/capture.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

#include "pc/adapter.h"
#include "pc/dac.h"

namespace {

bool writeBytes(const std::string& path, const std::uint8_t* bytes, std::size_t count) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes, 1, count, file) == count;
    return std::fclose(file) == 0 && written;
}

bool writePng(std::FILE* file, const std::vector<std::uint8_t>& rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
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

std::vector<std::uint8_t> captureDump() {
    std::vector<std::uint8_t> dump(kDumpBytes, 0);
    const std::uint8_t* memory = videoMemory();
    const std::size_t pitch = adapterBytesPerScanLine();
    for (std::size_t y = 0; y < kScreenHeight; ++y) {
        for (std::size_t x = 0; x < kScreenWidth; ++x) {
            const std::size_t linear = y * pitch + x;
            // A row that an odd pitch pushes past video memory shows black there.
            dump[y * kScreenWidth + x] = linear < kVideoMemoryBytes ? memory[linear] : 0;
        }
    }
    const std::uint8_t* dac = dacTable();
    std::copy(dac, dac + kDacBytes, dump.begin() + kScreenWidth * kScreenHeight);
    return dump;
}

std::vector<std::uint8_t> capturePalette(const std::uint8_t* dac) {
    std::vector<std::uint8_t> palette(kDacBytes);
    for (std::size_t i = 0; i < kDacBytes; ++i) {
        palette[i] = dacComponentTo8Bits(dac[i]);
    }
    return palette;
}

std::vector<std::uint8_t> captureRgb() {
    const std::vector<std::uint8_t> dump = captureDump();
    const std::vector<std::uint8_t> palette =
        capturePalette(dump.data() + kScreenWidth * kScreenHeight);
    std::vector<std::uint8_t> rgb(std::size_t{kScreenWidth} * kScreenHeight * 3);
    for (std::size_t pixel = 0; pixel < std::size_t{kScreenWidth} * kScreenHeight; ++pixel) {
        const std::uint8_t* entry = palette.data() + dump[pixel] * 3;
        std::copy(entry, entry + 3, rgb.begin() + static_cast<std::ptrdiff_t>(pixel * 3));
    }
    return rgb;
}

bool writeDumpFile(const std::string& path) {
    const std::vector<std::uint8_t> dump = captureDump();
    return writeBytes(path, dump.data(), dump.size());
}

bool writeSnapFile(const std::string& path) {
    const std::vector<std::uint8_t> rgb = captureRgb();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = writePng(file, rgb);
    return std::fclose(file) == 0 && written;
}

bool writeTextFile(const std::string& path) {
    return writeBytes(path, textMemory(), kTextMemoryBytes);
}
