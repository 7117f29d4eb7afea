#pragma once
// The screen as the window shows it: video memory through the DAC, converted row by row, and
// only the rows that changed since the last conversion.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "pc/adapter.h"
#include "pc/dac.h"

// A run of consecutive screen rows that changed, and the columns within which they changed.
struct RowRun {
    int firstRow = 0;
    int rowCount = 0;
    int firstColumn = 0;
    int columnCount = kScreenWidth;
};

// Widens the span [first, end) to hold [otherFirst, otherEnd) as well; an empty span (end at
// or before first) holds nothing.
void widenSpan(int& first, int& end, int otherFirst, int otherEnd);

// How a pixel's 32 bits hold its colour, as SDL names it (ARGB8888: 0xFFRRGGBB).
enum class PixelLayout { Argb8888, Abgr8888 };

class ScreenConverter {
  public:
    // Pixels are 32-bit words in the chosen layout, row by row, kScreenWidth to a row.
    static constexpr std::size_t kPixelPitchBytes = kScreenWidth * sizeof(std::uint32_t);

    ScreenConverter();

    // Compares the screen in video (videoBytes long, row y at y * pitch; bytes past the end read
    // as colour 0) and the 768 six-bit DAC components with what was converted last, converts
    // every row that changed (and every row showing a DAC entry that changed) and gives the runs
    // of changed rows, each with the columns its rows changed in. Only the rows of `candidates`
    // are compared; the caller knows the others stayed as they were.
    const std::vector<RowRun>& update(const std::uint8_t* video, std::size_t videoBytes,
                                      std::size_t pitch, const std::uint8_t* dac,
                                      RowRun candidates = {0, kScreenHeight});
    // The next update converts every row (a new window or texture).
    void invalidate() { valid_ = false; }
    // The layout the texture takes without converting again; the next update converts every row.
    void setLayout(PixelLayout layout);
    PixelLayout layout() const { return layout_; }
    // The screen in the DAC's colours now.
    const std::uint32_t* pixels() const;
    // The columns the last update recoloured in a row whose bytes stayed as they were: only
    // pixels showing the entries that changed, in order. Empty where the row was converted
    // across its columns (or not at all); a row of a run is drawn whole there.
    std::span<const std::uint16_t> sparseColumns(int row) const;
    // The pixels as updates left them, which pixels() brings up to date first: right but at the
    // sparse columns of rows recoloured since they last changed. A draw of the last update's runs
    // takes those columns from shownRow and colours, so a turning palette converts nothing.
    const std::uint32_t* convertedPixels() const { return pixels_.data(); }
    // A row's palette indices as last compared, and the colours the DAC gives them.
    const std::uint8_t* shownRow(int row) const {
        return shown_.data() + static_cast<std::size_t>(row) * kScreenWidth;
    }
    const std::array<std::uint32_t, kDacEntries>& colours() const { return colours_; }

  private:
    // Which of the 256 entries a row shows, a bit each.
    using EntrySet = std::array<std::uint64_t, kDacEntries / 64>;
    // The same set a byte each, for looking entries up pixel by pixel.
    using EntryBytes = std::array<std::uint8_t, kDacEntries>;
    static EntryBytes bytesOf(const EntrySet& entries);

    // Converts the columns [first, end) of a row.
    void convertRow(int row, int first, int end);
    // The columns [first, end) of a row that show one of the entries: {0, 0} for none.
    std::pair<int, int> columnsShowing(int row, const EntryBytes& entries) const;
    // Notes the entries a row shows, after its bytes changed.
    void noteRowEntries(int row);
    // Takes the new DAC; gives the entries whose colour changed.
    EntrySet takeDac(const std::uint8_t* dac);
    // Notes that a row (its bytes unchanged) shows recoloured entries at the columns of its kept
    // list, making the list anew when it does not cover them; gives the columns [first, end)
    // they lie within. Its pixels there are converted when they are next needed.
    std::pair<int, int> recolourRow(int row, const EntrySet& recoloured);
    // Converts what a row's kept list left unconverted, before the row is converted otherwise.
    void settleRow(int row) const;

    // Where a row shows a set of entries, kept while its bytes stay: a palette that turns the
    // same few entries frame after frame converts those pixels alone, not all between them.
    struct EntryColumns {
        bool valid = false;
        EntrySet entries{};
        std::vector<std::uint16_t> columns;
    };

    bool valid_ = false;
    PixelLayout layout_ = PixelLayout::Argb8888;
    std::vector<std::uint8_t> shown_; // the indices last converted, kScreenWidth a row
    // What they look like through the DAC, but at the kept columns of the rows in unsettled_.
    mutable std::vector<std::uint32_t> pixels_;
    mutable std::vector<std::uint8_t> unsettled_;
    std::vector<EntrySet> rowEntries_; // the entries each converted row shows
    std::vector<EntryColumns> entryColumns_;
    std::vector<std::uint8_t> sparse_; // rows the last update recoloured at their entry columns
    std::array<std::uint8_t, kDacBytes> dac_{};
    std::array<std::uint32_t, kDacEntries> colours_{};
    std::vector<RowRun> runs_;
};
