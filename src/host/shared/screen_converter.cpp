/*
 * Keeps a 32-bit copy of a palette-indexed screen and reports which rows and columns changed. Each
 * update compares video memory with the indices last shown and the DAC with the colours last used,
 * converts what differs and returns it as runs of rows. When only a few palette entries change, a
 * row whose indices stayed the same is not converted at once: its affected columns are listed and
 * the row is marked unsettled. Those pixels are written later by settleRow, before the list is
 * replaced, before the row is converted or when pixels is called.
 */
#include "host/shared/screen_converter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <tuple>

namespace {

// A recolour of at most this many entries converts the rows it shows in from where they show
// them; a fade, which recolours most of them, converts the rows straight through.
constexpr int kFewEntries = 16;

} // namespace

ScreenConverter::ScreenConverter()
    : shown_(std::size_t{kScreenWidth} * kScreenHeight),
      pixels_(std::size_t{kScreenWidth} * kScreenHeight), unsettled_(kScreenHeight, 0),
      rowEntries_(kScreenHeight), entryColumns_(kScreenHeight), sparse_(kScreenHeight, 0) {
    // One run per row is the most an update can make, so the vector never has to grow.
    runs_.reserve(kScreenHeight);
}

// Grows one half-open span to cover another, with any gap between: [10, 20) and [300, 310) give
// [10, 310). An empty span has no position, so {0, 0} widened by [300, 310) gives [300, 310) and
// not [0, 310).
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

void ScreenConverter::setLayout(PixelLayout layout) {
    layout_ = layout;
    // Every stored pixel has the old byte order, so the next update rebuilds all colours and all
    // rows even if nothing else changed.
    valid_ = false;
}

void ScreenConverter::convertRow(int row, int first, int end) {
    const std::uint8_t* indices = shown_.data() + static_cast<std::size_t>(row) * kScreenWidth;
    std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(row) * kScreenWidth;
    for (int x = first; x < end; ++x) {
        out[x] = colours_[indices[x]];
    }
}

// Closes in from both ends to the first and last pixel that uses one of the entries; pixels
// between them may use others. Without a match it gives {0, 0}, which widenSpan ignores.
std::pair<int, int> ScreenConverter::columnsShowing(int row, const EntryBytes& entries) const {
    const std::uint8_t* indices = shown_.data() + static_cast<std::size_t>(row) * kScreenWidth;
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

// Must run whenever a row's indices change: update skips rows whose set holds no recoloured entry,
// so a stale set would leave old colours on the screen.
void ScreenConverter::noteRowEntries(int row) {
    const std::uint8_t* indices = shown_.data() + static_cast<std::size_t>(row) * kScreenWidth;
    // A byte table first: setting bits in a word per pixel would chain every pixel on the last.
    std::array<std::uint8_t, kDacEntries> seen{};
    for (int x = 0; x < kScreenWidth; ++x) {
        seen[indices[x]] = 1;
    }
    EntrySet& entries = rowEntries_[static_cast<std::size_t>(row)];
    entries = {};
    for (std::size_t entry = 0; entry < kDacEntries; ++entry) {
        // Entry 70 lands in word 1, bit 6.
        entries[entry / 64] |= std::uint64_t{seen[entry]} << (entry % 64);
    }
    // Only the flag is cleared. The columns stay, because an unsettled row still needs them in
    // settleRow.
    entryColumns_[static_cast<std::size_t>(row)].valid = false;
}

ScreenConverter::EntryBytes ScreenConverter::bytesOf(const EntrySet& entries) {
    EntryBytes bytes{};
    for (std::size_t entry = 0; entry < kDacEntries; ++entry) {
        bytes[entry] = static_cast<std::uint8_t>((entries[entry / 64] >> (entry % 64)) & 1u);
    }
    return bytes;
}

// Writes the pixels recolourRow put off, in today's colours. Several palette steps may have passed
// since, and the row pays for one conversion only.
void ScreenConverter::settleRow(int row) const {
    if (unsettled_[static_cast<std::size_t>(row)] == 0) {
        return;
    }
    unsettled_[static_cast<std::size_t>(row)] = 0;
    const std::uint8_t* indices = shownRow(row);
    std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(row) * kScreenWidth;
    for (const std::uint16_t x : entryColumns_[static_cast<std::size_t>(row)].columns) {
        out[x] = colours_[indices[x]];
    }
}

// Const to the caller, yet it writes the pixels still owed, so it must not run alongside an update
// or another call on the same object.
const std::uint32_t* ScreenConverter::pixels() const {
    for (int row = 0; row < kScreenHeight; ++row) {
        settleRow(row);
    }
    return pixels_.data();
}

// Lists the columns that show the recoloured entries and puts off their conversion. The list is
// kept between updates, so a repeated palette change over the same entries costs no new scan of
// the row. The result spans the first to the last listed column: 12, 40 and 300 give {12, 301}.
std::pair<int, int> ScreenConverter::recolourRow(int row, const EntrySet& recoloured) {
    const std::uint8_t* indices = shown_.data() + static_cast<std::size_t>(row) * kScreenWidth;
    EntryColumns& kept = entryColumns_[static_cast<std::size_t>(row)];
    bool covered = kept.valid;
    for (std::size_t word = 0; word < recoloured.size(); ++word) {
        // The kept list will do if no recoloured entry is missing from it. It may hold more
        // columns than changed this time, which costs some needless conversions but no wrong
        // pixel.
        covered = covered && (recoloured[word] & ~kept.entries[word]) == 0;
    }
    if (!covered) {
        settleRow(row); // the list it was left by goes
        // The entries that turned before stay in while they are few: a ramp that turns one
        // step at a time changes a different few of the same entries at each step.
        EntrySet wanted = recoloured;
        if (kept.valid) {
            int count = 0;
            for (std::size_t word = 0; word < wanted.size(); ++word) {
                count += std::popcount(wanted[word] | kept.entries[word]);
            }
            if (count <= kFewEntries) {
                for (std::size_t word = 0; word < wanted.size(); ++word) {
                    wanted[word] |= kept.entries[word];
                }
            }
        }
        const EntryBytes wantedEntry = bytesOf(wanted);
        kept.valid = true;
        kept.entries = wanted;
        kept.columns.clear();
        for (int x = 0; x < kScreenWidth; ++x) {
            if (wantedEntry[indices[x]] != 0) {
                kept.columns.push_back(static_cast<std::uint16_t>(x));
            }
        }
    }
    unsettled_[static_cast<std::size_t>(row)] = kept.columns.empty() ? 0 : 1;
    sparse_[static_cast<std::size_t>(row)] = 1;
    return kept.columns.empty() ? std::pair{0, 0}
                                : std::pair{int{kept.columns.front()}, kept.columns.back() + 1};
}

// Empty unless the last update only recoloured this row through recolourRow. The span views the
// kept list, so it holds only until the next update.
std::span<const std::uint16_t> ScreenConverter::sparseColumns(int row) const {
    if (row < 0 || row >= kScreenHeight || sparse_[static_cast<std::size_t>(row)] == 0) {
        return {};
    }
    return entryColumns_[static_cast<std::size_t>(row)].columns;
}

// Takes over the new palette, recomputes the colours that differ and returns their entries as a
// set. While valid_ is false all entries count as changed, since the layout may have changed under
// an equal palette.
ScreenConverter::EntrySet ScreenConverter::takeDac(const std::uint8_t* dac) {
    EntrySet changed{};
    const int redShift = layout_ == PixelLayout::Argb8888 ? 16 : 0;
    // Red and blue swap places between the layouts, so their shifts add up to 16; green and the
    // opaque top byte stay put.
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

// Returns a reference to a member that the next update clears, so the runs must be used before
// then. Rows go from top to bottom, which lets neighbours join into one run.
const std::vector<RowRun>& ScreenConverter::update(const std::uint8_t* video,
                                                   std::size_t videoBytes, std::size_t pitch,
                                                   const std::uint8_t* dac, RowRun candidates) {
    runs_.clear();
    std::fill(sparse_.begin(), sparse_.end(), std::uint8_t{0});
    const bool everyRow = !valid_;
    if (everyRow) {
        std::fill(unsettled_.begin(), unsettled_.end(), std::uint8_t{0}); // all converted anew
    }
    EntrySet recoloured{};
    if (everyRow || std::memcmp(dac_.data(), dac, kDacBytes) != 0) {
        recoloured = takeDac(dac);
    }
    // Set only now, because takeDac still reads the old value to decide whether to rebuild
    // everything.
    valid_ = true;
    int recolouredCount = 0;
    for (const std::uint64_t word : recoloured) {
        recolouredCount += std::popcount(word);
    }
    const bool anyRecoloured = recolouredCount > 0;
    const bool fewRecoloured = recolouredCount <= kFewEntries;
    const auto showsRecoloured = [&](int row) {
        const EntrySet& entries = rowEntries_[static_cast<std::size_t>(row)];
        return ((entries[0] & recoloured[0]) | (entries[1] & recoloured[1]) |
                (entries[2] & recoloured[2]) | (entries[3] & recoloured[3])) != 0;
    };

    // The same entries a byte each, made when first needed.
    std::optional<EntryBytes> recolouredEntry;
    const auto recolouredEntries = [&]() -> const EntryBytes& {
        if (!recolouredEntry) {
            recolouredEntry = bytesOf(recoloured);
        }
        return *recolouredEntry;
    };

    const int firstCandidate = std::clamp(candidates.firstRow, 0, int{kScreenHeight});
    // The end is counted from the unclamped first row: first row -5 with 10 rows means rows 0 to
    // 4. A negative count gives an empty range.
    const int endCandidate =
        std::clamp(candidates.firstRow + candidates.rowCount, firstCandidate, int{kScreenHeight});
    // Rows outside the candidates still show what they showed, but maybe in new colours.
    const int firstRow = everyRow || anyRecoloured ? 0 : firstCandidate;
    const int endRow = everyRow || anyRecoloured ? int{kScreenHeight} : endCandidate;
    std::uint8_t rowBytes[kScreenWidth];
    for (int row = firstRow; row < endRow; ++row) {
        std::uint8_t* shownRow = shown_.data() + static_cast<std::size_t>(row) * kScreenWidth;
        // The columns [first, end) that need converting.
        int first = 0;
        int end = everyRow ? int{kScreenWidth} : 0;
        if (!everyRow && row >= firstCandidate && row < endCandidate) {
            const std::size_t start = static_cast<std::size_t>(row) * pitch;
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
                first = static_cast<int>(
                    std::mismatch(shownRow, shownRow + kScreenWidth, source).first - shownRow);
                end = kScreenWidth;
                // Stops without a bounds test, because the memcmp above found at least one
                // differing byte.
                while (shownRow[end - 1] == source[end - 1]) {
                    --end;
                }
                std::memcpy(shownRow + first, source + first,
                            static_cast<std::size_t>(end - first));
            }
        } else if (everyRow) {
            // A full refresh ignores the candidates and reads every row, filling with 0 whatever
            // lies past the end of video memory.
            const std::size_t start = static_cast<std::size_t>(row) * pitch;
            std::memset(shownRow, 0, kScreenWidth);
            if (start < videoBytes) {
                std::memcpy(shownRow, video + start,
                            std::min<std::size_t>(kScreenWidth, videoBytes - start));
            }
        }
        // Comes before the recolour test, which has to see the entries of the new indices.
        if (end > first) {
            noteRowEntries(row);
        }
        bool converted = false;
        if (anyRecoloured && !everyRow && showsRecoloured(row)) {
            // Only a row with unchanged indices may be put off; if its bytes changed too, one span
            // covers both the new bytes and the recoloured pixels.
            if (fewRecoloured && end <= first) {
                std::tie(first, end) = recolourRow(row, recoloured);
                converted = true;
            } else {
                const auto [recolouredFirst, recolouredEnd] =
                    columnsShowing(row, recolouredEntries());
                widenSpan(first, end, recolouredFirst, recolouredEnd);
            }
        }
        if (end <= first) {
            continue;
        }
        if (!converted) {
            // A run's rows are drawn across all its columns; a row whose bytes changed still
            // has the list it was left by.
            settleRow(row);
            convertRow(row, first, end);
        }
        RowRun* last = runs_.empty() ? nullptr : &runs_.back();
        if (last != nullptr && last->firstRow + last->rowCount == row) {
            int lastEnd = last->firstColumn + last->columnCount;
            // Columns [100, 110) in one row and [300, 320) in the next make one run of columns 100
            // to 319, so a run can also cover pixels that did not change.
            widenSpan(last->firstColumn, lastEnd, first, end);
            last->columnCount = lastEnd - last->firstColumn;
            ++last->rowCount;
        } else {
            runs_.push_back({row, 1, first, end - first});
        }
    }
    return runs_;
}
