/*
 * Turns a frame of palette indices into 32-bit pixels, redoing only the columns whose index or
 * colour changed, and returns the rectangles to redraw. Each update first takes the palette, then
 * compares candidate rows with the copy kept in shown_, converts the changed span and joins
 * neighbouring rows into runs. A set of the entries used by each row lets a palette change pass
 * over rows that show none of them. These copies must stay in step with the pixels; clearing
 * valid_ makes the next update rebuild them all.
 */
#include "host/sdl/screen_converter.h"

#include <algorithm>
#include <cstring>

ScreenConverter::ScreenConverter()
    : shown_(std::size_t{kScreenWidth} * kScreenHeight),
      pixels_(std::size_t{kScreenWidth} * kScreenHeight), rowEntries_(kScreenHeight) {
    runs_.reserve(kScreenHeight);
}

// Spans are half open, and one with end <= first is empty and adds nothing. The result also covers
// the gap between the two: [0, 5) and [100, 110) give [0, 110).
void widenSpan(int& first, int& end, int otherFirst, int otherEnd) {
    if (otherEnd <= otherFirst) {
        return;
    }
    if (end <= first) {
        first = otherFirst;
        end = otherEnd;
        return;
    }
    first = std::min(first, otherFirst);
    end = std::max(end, otherEnd);
}

// The packed colours and converted pixels still have the old channel order, so the next update
// must redo everything even if neither picture nor palette changes.
void ScreenConverter::setLayout(PixelLayout layout) {
    layout_ = layout;
    valid_ = false;
}

// Reads the indices from shown_, not video memory, so the row must be copied there first.
void ScreenConverter::convertRow(int row, int first, int end) {
    const std::uint8_t* indices = shown_.data() + std::size_t(row) * kScreenWidth;
    std::uint32_t* out = pixels_.data() + std::size_t(row) * kScreenWidth;
    for (int x = first; x < end; ++x) {
        out[x] = colours_[indices[x]];
    }
}

// Trims from both ends, so columns between the outer matches are included: matches at 12 and 300
// alone give [12, 301). No match gives an empty span, which widenSpan ignores.
std::pair<int, int>
ScreenConverter::columnsShowing(int row,
                                const std::array<std::uint8_t, kDacEntries>& entries) const {
    const std::uint8_t* indices = shown_.data() + std::size_t(row) * kScreenWidth;
    int first = 0;
    while (first < kScreenWidth && entries[indices[first]] == 0) {
        ++first;
    }
    int end = kScreenWidth;
    while (end > first && entries[indices[end - 1]] == 0) {
        --end;
    }
    return first < end ? std::pair{first, end} : std::pair{0, 0};
}

// Scans the whole row even after a small change, since only that tells whether an overwritten
// index still occurs elsewhere in it.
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

// Returns the changed entries as bits, entry 70 being bit 6 of word 1. While valid_ is false every
// entry counts as changed, because equal palette bytes may still be packed for another layout.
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

// The returned list is reused, so the next call overwrites it.
const std::vector<RowRun>& ScreenConverter::update(const std::uint8_t* video,
                                                   std::size_t videoBytes, std::size_t pitch,
                                                   const std::uint8_t* dac, RowRun candidates) {
    runs_.clear();
    const bool everyRow = !valid_;
    EntrySet recoloured{};
    if (everyRow || std::memcmp(dac_.data(), dac, kDacBytes) != 0) {
        recoloured = takeDac(dac);
    }
    // Set only after takeDac, which reads it to decide whether equal entries may be skipped.
    valid_ = true;
    const bool anyRecoloured = (recoloured[0] | recoloured[1] | recoloured[2] | recoloured[3]) != 0;
    const auto showsRecoloured = [&](int row) {
        const EntrySet& entries = rowEntries_[std::size_t(row)];
        return ((entries[0] & recoloured[0]) | (entries[1] & recoloured[1]) |
                (entries[2] & recoloured[2]) | (entries[3] & recoloured[3])) != 0;
    };

    // The same entries a byte each, for looking them up pixel by pixel.
    std::array<std::uint8_t, kDacEntries> recolouredEntry{};
    if (anyRecoloured) {
        for (std::size_t entry = 0; entry < kDacEntries; ++entry) {
            recolouredEntry[entry] = std::uint8_t((recoloured[entry / 64] >> (entry % 64)) & 1u);
        }
    }

    // Clamped to the screen: first row -5 with 10 rows gives rows 0 to 4, and a negative count
    // gives an empty range.
    const int firstCandidate = std::clamp(candidates.firstRow, 0, int{kScreenHeight});
    const int endCandidate =
        std::clamp(candidates.firstRow + candidates.rowCount, firstCandidate, int{kScreenHeight});
    // Rows outside the candidates still show what they showed, but maybe in new colours.
    const int firstRow = everyRow || anyRecoloured ? 0 : firstCandidate;
    const int endRow = everyRow || anyRecoloured ? int{kScreenHeight} : endCandidate;
    std::uint8_t rowBytes[kScreenWidth];
    for (int row = firstRow; row < endRow; ++row) {
        std::uint8_t* shownRow = shown_.data() + std::size_t(row) * kScreenWidth;
        // The columns [first, end) that need converting.
        int first = 0;
        int end = everyRow ? int{kScreenWidth} : 0;
        if (!everyRow && row >= firstCandidate && row < endCandidate) {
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
            if (std::memcmp(shownRow, source, kScreenWidth) != 0) {
                first =
                    int(std::mismatch(shownRow, shownRow + kScreenWidth, source).first - shownRow);
                end = kScreenWidth;
                // Needs no lower bound: the rows are known to differ, so it stops at the first
                // mismatch at the latest.
                while (shownRow[end - 1] == source[end - 1]) {
                    --end;
                }
                std::memcpy(shownRow + first, source + first, std::size_t(end - first));
            }
        } else if (everyRow) {
            // A full rebuild ignores the candidates and copies every row, leaving 0 wherever video
            // memory ends early.
            const std::size_t start = std::size_t(row) * pitch;
            std::memset(shownRow, 0, kScreenWidth);
            if (start < videoBytes) {
                std::memcpy(shownRow, video + start,
                            std::min<std::size_t>(kScreenWidth, videoBytes - start));
            }
        }
        if (end > first) {
            noteRowEntries(row);
        }
        // Comes after the row's entries are noted, so it tests the new indices. A full rebuild
        // already spans the row.
        if (anyRecoloured && !everyRow && showsRecoloured(row)) {
            const auto [recolouredFirst, recolouredEnd] = columnsShowing(row, recolouredEntry);
            widenSpan(first, end, recolouredFirst, recolouredEnd);
        }
        if (end <= first) {
            continue;
        }
        convertRow(row, first, end);
        RowRun* last = runs_.empty() ? nullptr : &runs_.back();
        // A row directly below the last run joins it, whatever its columns: [5, 20) followed by
        // [50, 60) makes one run of two rows, from column 5, 55 wide. The unchanged pixels it
        // takes in are still right, as pixels_ holds the whole picture.
        if (last != nullptr && last->firstRow + last->rowCount == row) {
            int lastEnd = last->firstColumn + last->columnCount;
            widenSpan(last->firstColumn, lastEnd, first, end);
            last->columnCount = lastEnd - last->firstColumn;
            ++last->rowCount;
        } else {
            runs_.push_back({row, 1, first, end - first});
        }
    }
    return runs_;
}
