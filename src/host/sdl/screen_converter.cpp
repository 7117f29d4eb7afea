#include "host/sdl/screen_converter.h"

#include <algorithm>
#include <cstring>

ScreenConverter::ScreenConverter()
    : shown_(std::size_t{kScreenWidth} * kScreenHeight),
      pixels_(std::size_t{kScreenWidth} * kScreenHeight), rowEntries_(kScreenHeight) {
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

void ScreenConverter::noteRowEntries(int row) {
    const std::uint8_t* indices = shown_.data() + std::size_t(row) * kScreenWidth;
    // A byte table first: setting bits in a word per pixel would chain every pixel on the last.
    std::array<std::uint8_t, kDacEntries> seen{};
    for (int x = 0; x < kScreenWidth; ++x) {
        seen[indices[x]] = 1;
    }
    EntrySet& entries = rowEntries_[std::size_t(row)];
    entries = {};
    for (std::size_t entry = 0; entry < kDacEntries; ++entry) {
        entries[entry / 64] |= std::uint64_t{seen[entry]} << (entry % 64);
    }
}

ScreenConverter::EntrySet ScreenConverter::takeDac(const std::uint8_t* dac) {
    EntrySet changed{};
    const int redShift = layout_ == PixelLayout::Argb8888 ? 16 : 0;
    const int blueShift = 16 - redShift;
    for (std::size_t entry = 0; entry < kDacEntries; ++entry) {
        const std::uint8_t* rgb = dac + entry * 3;
        std::uint8_t* kept = dac_.data() + entry * 3;
        if (valid_ && std::memcmp(kept, rgb, 3) == 0) {
            continue;
        }
        std::memcpy(kept, rgb, 3);
        colours_[entry] = 0xFF000000u | (std::uint32_t{dacComponentTo8Bits(rgb[0])} << redShift) |
                          (std::uint32_t{dacComponentTo8Bits(rgb[1])} << 8) |
                          (std::uint32_t{dacComponentTo8Bits(rgb[2])} << blueShift);
        changed[entry / 64] |= std::uint64_t{1} << (entry % 64);
    }
    return changed;
}

const std::vector<RowRun>& ScreenConverter::update(const std::uint8_t* video,
                                                   std::size_t videoBytes, std::size_t pitch,
                                                   const std::uint8_t* dac, RowRun candidates) {
    runs_.clear();
    const bool everyRow = !valid_;
    EntrySet recoloured{};
    if (everyRow || std::memcmp(dac_.data(), dac, kDacBytes) != 0) {
        recoloured = takeDac(dac);
    }
    valid_ = true;
    const bool anyRecoloured = (recoloured[0] | recoloured[1] | recoloured[2] | recoloured[3]) != 0;
    const auto showsRecoloured = [&](int row) {
        const EntrySet& entries = rowEntries_[std::size_t(row)];
        return ((entries[0] & recoloured[0]) | (entries[1] & recoloured[1]) |
                (entries[2] & recoloured[2]) | (entries[3] & recoloured[3])) != 0;
    };

    const int firstCandidate = std::clamp(candidates.firstRow, 0, int{kScreenHeight});
    const int endCandidate =
        std::clamp(candidates.firstRow + candidates.rowCount, firstCandidate, int{kScreenHeight});
    // Rows outside the candidates still show what they showed, but maybe in new colours.
    const int firstRow = everyRow || anyRecoloured ? 0 : firstCandidate;
    const int endRow = everyRow || anyRecoloured ? int{kScreenHeight} : endCandidate;
    std::uint8_t rowBytes[kScreenWidth];
    for (int row = firstRow; row < endRow; ++row) {
        std::uint8_t* shownRow = shown_.data() + std::size_t(row) * kScreenWidth;
        bool changed = everyRow;
        if (everyRow || (row >= firstCandidate && row < endCandidate)) {
            const std::size_t start = std::size_t(row) * pitch;
            const std::uint8_t* source = rowBytes;
            if (start + kScreenWidth <= videoBytes) {
                source = video + start;
            } else {
                // A row past the end of video memory (a pitch too large for 480 rows) shows
                // colour 0.
                std::memset(rowBytes, 0, sizeof rowBytes);
                if (start < videoBytes) {
                    std::memcpy(rowBytes, video + start, videoBytes - start);
                }
            }
            if (everyRow || std::memcmp(shownRow, source, kScreenWidth) != 0) {
                std::memcpy(shownRow, source, kScreenWidth);
                changed = true;
            }
        }
        if (changed) {
            noteRowEntries(row);
        } else if (!anyRecoloured || !showsRecoloured(row)) {
            continue;
        }
        convertRow(row);
        if (!runs_.empty() && runs_.back().firstRow + runs_.back().rowCount == row) {
            ++runs_.back().rowCount;
        } else {
            runs_.push_back({row, 1});
        }
    }
    return runs_;
}
