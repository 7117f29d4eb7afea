/*
 * Takes a snapshot of the emulated display and turns it into an RGB picture for a PNG. screenImage
 * copies the visible rows out of video memory along with the converted DAC, so later steps work on
 * the copy and not the live screen. screenRgb then looks each index up in that palette, and
 * writeScreenPng passes the result on.
 */
#include "host/capture/screen_image.h"

#include <algorithm>

#include "files/png_file.h"
#include "pc/adapter.h"
#include "pc/dac.h"

std::vector<std::uint8_t> screenPaletteOf(const std::uint8_t* dac) {
    std::vector<std::uint8_t> palette(kDacBytes);
    for (std::size_t i = 0; i < kDacBytes; ++i) {
        palette[i] = dacComponentTo8Bits(dac[i]);
    }
    return palette;
}

ScreenImage screenImage() {
    ScreenImage image;
    image.pixels.assign(std::size_t{kScreenWidth} * kScreenHeight, 0);
    const std::uint8_t* memory = videoMemory();
    const std::size_t pitch = adapterBytesPerScanLine();
    for (std::size_t y = 0; y < kScreenHeight; ++y) {
        const std::size_t start = y * pitch;
        // Later rows start further on still, so the loop can end; they keep the 0 assigned above.
        if (start >= kVideoMemoryBytes) {
            break;
        }
        // A row that straddles the end of video memory is copied only up to that end.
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
        // Index 5 reads bytes 15 to 17; the highest, 255, reads 765 to 767, the last of the 768.
        const std::uint8_t* entry = image.palette.data() + image.pixels[pixel] * 3;
        std::copy(entry, entry + 3, rgb.begin() + static_cast<std::ptrdiff_t>(pixel * 3));
    }
    return rgb;
}

OutputResult writeScreenPng(const std::string& path, const ScreenImage& image) {
    const std::vector<std::uint8_t> rgb = screenRgb(image);
    return writePngFile(path, PngPicture{kScreenWidth, kScreenHeight, PngColours::Rgb, rgb.data()});
}
