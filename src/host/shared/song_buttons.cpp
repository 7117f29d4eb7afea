#include "host/shared/song_buttons.h"

#include <algorithm>
#include <cstddef>

#include "data/song_table.h"
#include "pc/adapter.h"
#include "res/image.h"

namespace {

constexpr int kFirstButtonRow = 1; // row 0, the start-up tune, has no button
constexpr std::uint8_t kLastMakeCode = 0x7F;

// The F key of a song row, as the song table reads the keys.
std::optional<std::uint8_t> makeCodeOfRow(int row) {
    for (std::uint8_t code = 1; code <= kLastMakeCode; ++code) {
        if (songRowForScanCode(code) == row) {
            return code;
        }
    }
    return std::nullopt;
}

// The song row whose button covers (x, y), or 0.
int rowAt(int x, int y) {
    for (int row = kFirstButtonRow; row < kSongCount; ++row) {
        const SongEntry& song = songTable[row];
        if (song.upImage == nullptr) {
            continue;
        }
        if (x >= song.buttonX && x < song.buttonX + imageWidth(song.upImage) && y >= song.buttonY &&
            y < song.buttonY + imageHeight(song.upImage)) {
            return row;
        }
    }
    return 0;
}

// Whether video memory holds the picture with its top-left corner at (x, y).
bool screenHolds(int x, int y, const Image* image) {
    const int width = imageWidth(image);
    const int height = imageHeight(image);
    if (x < 0 || y < 0 || x + width > kScreenWidth || y + height > kScreenHeight) {
        return false; // drawn cut at the edge, if at all
    }
    const std::size_t pitch = adapterBytesPerScanLine();
    const std::uint8_t* pixels = imagePixels(image);
    for (int row = 0; row < height; ++row) {
        const std::size_t start = static_cast<std::size_t>(y + row) * pitch + x;
        if (start + static_cast<std::size_t>(width) > kVideoMemoryBytes) {
            return false;
        }
        const std::uint8_t* drawn = pixels + static_cast<std::size_t>(row) * width;
        if (!std::equal(drawn, drawn + width, videoMemory() + start)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::uint8_t> songKeyAt(int x, int y) {
    const int row = rowAt(x, y);
    return row != 0 ? makeCodeOfRow(row) : std::nullopt;
}

bool songButtonShown(int row) {
    if (row < kFirstButtonRow || row >= kSongCount ||
        adapterVideoMode() != VideoMode::Graphics640x480) {
        return false;
    }
    const SongEntry& song = songTable[row];
    return (song.upImage != nullptr && screenHolds(song.buttonX, song.buttonY, song.upImage)) ||
           (song.downImage != nullptr && screenHolds(song.buttonX, song.buttonY, song.downImage));
}

std::optional<std::uint8_t> songKeyClickedAt(int x, int y) {
    const int row = rowAt(x, y);
    return row != 0 && songButtonShown(row) ? makeCodeOfRow(row) : std::nullopt;
}
