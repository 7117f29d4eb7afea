#pragma once
// The 80x25 text mode drawn as the VGA draws it: 8x16 cells in the sixteen text colours, 640x400
// dots in the middle of the 640x480 screen (black bars above and below keep every cell sharp at
// the window's whole-number scales), the cursor an underline in the cell's foreground colour.
#include <array>
#include <cstdint>
#include <vector>

#include "host/shared/screen_converter.h"
#include "pc/adapter.h"

constexpr int kTextScreenTop = (kScreenHeight - kTextRows * 16) / 2;
constexpr int kCursorFirstLine = 14; // the BIOS's underline cursor: lines 14 and 15 of a cell

// A text colour 0-15 as 0xRRGGBB: the VGA's default palette (brown for 6).
std::uint32_t textColour(int index);

// What the text screen shows: the cells and the cursor.
struct TextPicture {
    const std::uint8_t* cells = nullptr; // kTextMemoryBytes: character, attribute
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorShown = false;
};

class TextRenderer {
  public:
    TextRenderer();
    // Draws the text rows whose cells or cursor changed since the last update (every row after
    // invalidate or setLayout) and gives the runs of screen rows that changed. The attribute's
    // high four bits are the background colour (bit 7 a bright one, as the page is written).
    const std::vector<RowRun>& update(const TextPicture& picture);
    void invalidate() { valid_ = false; }
    void setLayout(PixelLayout layout);
    PixelLayout layout() const { return layout_; }
    // kScreenWidth words a row, kScreenHeight rows.
    const std::uint32_t* pixels() const { return pixels_.data(); }

  private:
    void drawRow(int row, const TextPicture& picture);
    std::uint32_t word(std::uint32_t rgb) const;

    bool valid_ = false;
    PixelLayout layout_ = PixelLayout::Argb8888;
    std::array<std::uint8_t, kTextMemoryBytes> shown_{};
    int shownCursorRow_ = -1; // the row the drawn cursor is on, -1 for none
    int shownCursorColumn_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::vector<RowRun> runs_;
};
