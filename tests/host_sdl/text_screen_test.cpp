// The text mode as the window draws it: each cell's glyph in its attribute's colours, the
// cursor's underline, and only the rows that changed drawn again.
#include <gtest/gtest.h>

#include <array>

#include "host/shared/text_font.h"
#include "host/shared/text_screen.h"

namespace {

using Cells = std::array<std::uint8_t, kTextMemoryBytes>;

// Spaces in grey on black give every cell a black background, so whatever a test puts on the page
// stands out from its surroundings.
Cells blankCells() {
    Cells cells{};
    for (std::size_t at = 0; at < cells.size(); at += 2) {
        cells[at] = ' ';
        cells[at + 1] = 0x07;
    }
    return cells;
}

// Cell (12, 40) is number 12 * 80 + 40 = 1000, so its character is byte 2000 and its attribute
// byte 2001. The position is not checked, so callers must stay within the page.
void put(Cells& cells, int row, int column, std::uint8_t character, std::uint8_t attribute) {
    cells[static_cast<std::size_t>(row * kTextColumns + column) * 2] = character;
    cells[static_cast<std::size_t>(row * kTextColumns + column) * 2 + 1] = attribute;
}

// The pixel of dot (dot, line) of a cell, as 0xRRGGBB.
std::uint32_t dotOf(const TextRenderer& renderer, int row, int column, int dot, int line) {
    // The page starts kTextScreenTop pixel rows down, below the upper bar; dot (0, 0) of cell (12,
    // 40) is therefore at x 320, y kTextScreenTop + 192. The mask on the result drops the top
    // byte, which is no part of the colour.
    const std::size_t y = static_cast<std::size_t>(kTextScreenTop + row * kGlyphHeight + line);
    const std::size_t x = static_cast<std::size_t>(column * kGlyphWidth + dot);
    return renderer.pixels()[y * kScreenWidth + x] & 0xFFFFFF;
}

// The expected colours are written out rather than worked out from the attribute, so a wrong
// palette entry or swapped halves of the attribute cannot cancel out in the comparison.
struct CellCase {
    const char* name;
    std::uint8_t character;
    std::uint8_t attribute;
    std::uint32_t foreground;
    std::uint32_t background;
};

TEST(TextScreen, DrawsEachCellsGlyphInItsAttributesColours) {
    const CellCase cases[] = {
        {"grey on black, as DOS types", 'A', 0x07, 0xAAAAAA, 0x000000},
        {"bright white on blue", 'M', 0x1F, 0xFFFFFF, 0x0000AA},
        {"black on cyan", 'e', 0x30, 0x000000, 0x00AAAA},
        {"brown, not dark yellow", 0xB1, 0x06, 0xAA5500, 0x000000},
        {"bit 7 a bright background, no blink", 0xC9, 0xE1, 0x0000AA, 0xFFFF55},
    };
    for (const CellCase& cell : cases) {
        SCOPED_TRACE(cell.name);
        Cells cells = blankCells();
        put(cells, 12, 40, cell.character, cell.attribute);
        TextRenderer renderer;
        // The cursor is hidden, otherwise its underline would add foreground dots at cell (0, 0).
        renderer.update({cells.data(), 0, 0, false});
        const std::uint8_t* glyph =
            kTextFontGlyphs.data() + static_cast<std::size_t>(cell.character) * 16;
        // Wrong dots are counted and checked once, so a bad glyph gives one failure with a number
        // instead of up to 128 separate ones.
        int wrong = 0;
        for (int line = 0; line < kGlyphHeight; ++line) {
            for (int dot = 0; dot < kGlyphWidth; ++dot) {
                const bool set = (glyph[line] & (0x80 >> dot)) != 0;
                wrong +=
                    dotOf(renderer, 12, 40, dot, line) != (set ? cell.foreground : cell.background);
            }
        }
        EXPECT_EQ(wrong, 0);
        // The dots checked are those touching the drawn cell on either side, where a glyph drawn
        // too wide or shifted by one dot would show.
        EXPECT_EQ(dotOf(renderer, 12, 39, 7, 0), 0x000000u) << "the cell to the left";
        EXPECT_EQ(dotOf(renderer, 12, 41, 0, 0), 0x000000u) << "the cell to the right";
    }
}

// The page is filled with bright white blocks, so a black pixel can only belong to a bar. The rows
// tested lie on both sides of each edge: 25 rows of 16 lines make the page 400 high.
TEST(TextScreen, PutsThePageInTheMiddleWithBlackBars) {
    Cells cells{};
    for (std::size_t at = 0; at < cells.size(); at += 2) {
        cells[at] = 0xDB; // full block
        cells[at + 1] = 0x0F;
    }
    TextRenderer renderer;
    renderer.update({cells.data(), 0, 0, false});
    const std::uint32_t* pixels = renderer.pixels();
    for (int y : {0, kTextScreenTop - 1, kTextScreenTop + 400, kScreenHeight - 1}) {
        EXPECT_EQ(pixels[std::size_t(y) * kScreenWidth + 320] & 0xFFFFFF, 0u) << "bar row " << y;
    }
    for (int y : {kTextScreenTop, kTextScreenTop + 399}) {
        EXPECT_EQ(pixels[std::size_t(y) * kScreenWidth + 639] & 0xFFFFFF, 0xFFFFFFu) << "row " << y;
    }
}

// The cell holds a space, so any yellow dot in it comes from the cursor. The underline must span
// all eight dots from kCursorFirstLine down to the last line.
TEST(TextScreen, TheCursorIsAnUnderlineInTheForegroundColour) {
    Cells cells = blankCells();
    put(cells, 23, 0, ' ', 0x1E);
    TextRenderer renderer;
    renderer.update({cells.data(), 23, 0, true});
    for (int line = 0; line < kGlyphHeight; ++line) {
        for (int dot = 0; dot < kGlyphWidth; ++dot) {
            const std::uint32_t expected = line >= kCursorFirstLine ? 0xFFFF55 : 0x0000AA;
            ASSERT_EQ(dotOf(renderer, 23, 0, dot, line), expected) << dot << "," << line;
        }
    }
    // The cells are the same as before and only the cursor's visibility differs, so comparing
    // cells alone would leave the old underline on screen.
    renderer.update({cells.data(), 23, 0, false});
    EXPECT_EQ(dotOf(renderer, 23, 0, 0, 15), 0x0000AAu) << "hidden, the cell is drawn again";
}

// Runs are counted in pixel rows of the whole screen, not in text rows: a change in text row 7
// gives a run starting at kTextScreenTop + 112 that is 16 rows high.
struct ChangeCase {
    const char* name;
    int row;         // the text row changed, -1 for none
    bool moveCursor; // the cursor goes from (2, 0) to (20, 5)
    std::vector<RowRun> runs;
};

TEST(TextScreen, DrawsAgainOnlyTheRowsThatChanged) {
    // Neighbouring changed rows are joined: with the cursor arriving in row 20 and a cell changed
    // in row 21, one run of 32 is expected, while the cursor's old row 2 stays a run of its own.
    const ChangeCase cases[] = {
        {"nothing", -1, false, {}},
        {"one cell", 7, false, {{kTextScreenTop + 7 * 16, 16}}},
        {"the cursor moves: its old and new rows",
         -1,
         true,
         {{kTextScreenTop + 2 * 16, 16}, {kTextScreenTop + 20 * 16, 16}}},
        {"a cell beside the cursor's new row",
         21,
         true,
         {{kTextScreenTop + 2 * 16, 16}, {kTextScreenTop + 20 * 16, 32}}},
    };
    for (const ChangeCase& change : cases) {
        SCOPED_TRACE(change.name);
        Cells cells = blankCells();
        TextRenderer renderer;
        // This update sets the state that the next one is compared with, and it covers the bars as
        // well as the page.
        const std::vector<RowRun> first = renderer.update({cells.data(), 2, 0, true});
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].firstRow, 0);
        EXPECT_EQ(first[0].rowCount, kScreenHeight) << "the first update draws everything";
        if (change.row >= 0) {
            put(cells, change.row, 3, 'x', 0x07);
        }
        // When the cursor does not move it is passed again at (2, 0), still visible, so the
        // changed cell is the only difference left to find.
        const std::vector<RowRun>& runs = change.moveCursor
                                              ? renderer.update({cells.data(), 20, 5, true})
                                              : renderer.update({cells.data(), 2, 0, true});
        // The sizes must match before the loop, which indexes both lists together.
        ASSERT_EQ(runs.size(), change.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].firstRow, change.runs[i].firstRow) << i;
            EXPECT_EQ(runs[i].rowCount, change.runs[i].rowCount) << i;
        }
    }
}

// The full block makes the page's first pixel pure foreground, 0xAA0000 for attribute 0x04. With
// Abgr8888 the red byte is the lowest, giving 0xFF0000AA; with Argb8888 the same colour is
// 0xFFAA0000.
TEST(TextScreen, TheOtherLayoutSwapsRedAndBlue) {
    Cells cells = blankCells();
    put(cells, 0, 0, 0xDB, 0x04); // a red full block
    TextRenderer renderer;
    renderer.setLayout(PixelLayout::Abgr8888);
    renderer.update({cells.data(), 0, 0, false});
    EXPECT_EQ(renderer.pixels()[std::size_t(kTextScreenTop) * kScreenWidth], 0xFF0000AAu);
    renderer.setLayout(PixelLayout::Argb8888);
    // No cell has changed, but the pixels already drawn are in the former layout, so the change of
    // layout itself has to force a full redraw.
    EXPECT_EQ(renderer.update({cells.data(), 0, 0, false}).size(), 1u) << "drawn again whole";
    EXPECT_EQ(renderer.pixels()[std::size_t(kTextScreenTop) * kScreenWidth], 0xFFAA0000u);
}

} // namespace
