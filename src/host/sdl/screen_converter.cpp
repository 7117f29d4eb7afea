#include "host/sdl/screen_converter.h"

#include <algorithm>
#include <cstring>

ScreenConverter::ScreenConverter()
    : shown_(std::size_t{kScreenWidth} * kScreenHeight),
      pixels_(std::size_t{kScreenWidth} * kScreenHeight) {
    runs_.reserve(kScreenHeight);
}

void ScreenConverter::setLayout(PixelLayout layout) {
    layout_ = layout;
    valid_ = false;
}

void ScreenConverter::convertRow(int row) {
    const std::uint8_t* indices = shown_.data() + std::size_t(row) * kScreenWidth;
    std::uint32_t* out = pixels_.data() + std::size_t(row) * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) {
        out[x] = colours_[indices[x]];
    }
}

const std::vector<RowRun>& ScreenConverter::update(const std::uint8_t* video,
                                                   std::size_t videoBytes, std::size_t pitch,
                                                   const std::uint8_t* dac, RowRun candidates) {
    runs_.clear();
    bool everyRow = !valid_;
    if (everyRow || std::memcmp(dac_.data(), dac, kDacBytes) != 0) {
        std::memcpy(dac_.data(), dac, kDacBytes);
        const int redShift = layout_ == PixelLayout::Argb8888 ? 16 : 0;
        const int blueShift = 16 - redShift;
        for (std::size_t entry = 0; entry < kDacEntries; ++entry) {
            colours_[entry] =
                0xFF000000u | (std::uint32_t{dacComponentTo8Bits(dac_[entry * 3])} << redShift) |
                (std::uint32_t{dacComponentTo8Bits(dac_[entry * 3 + 1])} << 8) |
                (std::uint32_t{dacComponentTo8Bits(dac_[entry * 3 + 2])} << blueShift);
        }
        everyRow = true;
    }
    valid_ = true;

    int firstRow = 0;
    int endRow = kScreenHeight;
    if (!everyRow) {
        firstRow = std::clamp(candidates.firstRow, 0, int{kScreenHeight});
        endRow =
            std::clamp(candidates.firstRow + candidates.rowCount, firstRow, int{kScreenHeight});
    }
    std::uint8_t rowBytes[kScreenWidth];
    for (int row = firstRow; row < endRow; ++row) {
        const std::size_t start = std::size_t(row) * pitch;
        const std::uint8_t* source = rowBytes;
        if (start + kScreenWidth <= videoBytes) {
            source = video + start;
        } else {
            // A row past the end of video memory (a pitch too large for 480 rows) shows colour 0.
            std::memset(rowBytes, 0, sizeof rowBytes);
            if (start < videoBytes) {
                std::memcpy(rowBytes, video + start, videoBytes - start);
            }
        }
        std::uint8_t* shownRow = shown_.data() + std::size_t(row) * kScreenWidth;
        if (!everyRow && std::memcmp(shownRow, source, kScreenWidth) == 0) {
            continue;
        }
        std::memcpy(shownRow, source, kScreenWidth);
        convertRow(row);
        if (!runs_.empty() && runs_.back().firstRow + runs_.back().rowCount == row) {
            ++runs_.back().rowCount;
        } else {
            runs_.push_back({row, 1});
        }
    }
    return runs_;
}
