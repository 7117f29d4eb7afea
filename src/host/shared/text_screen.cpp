/*
 * Turns a page of character and attribute cells into 32-bit pixels, repainting as little as it
 * can. The renderer keeps the pixels, a copy of the cells last drawn and the cursor's last place
 * from one update to the next. update compares the new picture with that copy, has drawRow repaint
 * the text rows that differ and collects their screen lines as runs. While valid_ is false the
 * comparison is skipped and the whole screen is painted.
 */
#include "host/shared/text_screen.h"

#include <algorithm>
#include <cstring>

#include "host/shared/text_font.h"

namespace {

constexpr int kCellBytes = 2;
constexpr int kRowBytes = kTextColumns * kCellBytes;

// The VGA's sixteen text colours after the BIOS loads its palette: two thirds and one third
// intensity, and colour 6 brown rather than dark yellow.
constexpr std::uint32_t kTextColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

} // namespace

std::uint32_t textColour(int index) {
    // The mask keeps any index inside the table: 17 gives colour 1.
    return kTextColours[index & 0x0F];
}

// The pixels start as opaque black, a word that is the same in both layouts.
TextRenderer::TextRenderer()
    : pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0xFF000000u) {}

// The top byte is full alpha. The second layout swaps red and blue and leaves green in place:
// brown 0xAA5500 becomes 0xFF0055AA.
std::uint32_t TextRenderer::word(std::uint32_t rgb) const {
    if (layout_ == PixelLayout::Argb8888) {
        return 0xFF000000u | rgb;
    }
    return 0xFF000000u | (rgb & 0x00FF00) | (rgb >> 16 & 0xFF) | (rgb & 0xFF) << 16;
}

void TextRenderer::setLayout(PixelLayout layout) {
    layout_ = layout;
    // The pixels already drawn are in the old layout, so none of them can be kept.
    valid_ = false;
}

void TextRenderer::drawRow(int row, const TextPicture& picture) {
    const std::uint8_t* cells = picture.cells + static_cast<std::size_t>(row) * kRowBytes;
    for (int column = 0; column < kTextColumns; ++column) {
        const std::uint8_t character = cells[column * kCellBytes];
        const std::uint8_t attribute = cells[column * kCellBytes + 1];
        const std::uint32_t foreground = word(textColour(attribute & 0x0F));
        // Attribute 0x1E gives foreground 14, yellow, on background 1, blue.
        const std::uint32_t background = word(textColour(attribute >> 4));
        const bool cursorHere =
            picture.cursorShown && picture.cursorRow == row && picture.cursorColumn == column;
        const std::uint8_t* glyph =
            kTextFontGlyphs.data() + static_cast<std::size_t>(character) * kGlyphHeight;
        for (int line = 0; line < kGlyphHeight; ++line) {
            const bool underline = cursorHere && line >= kCursorFirstLine;
            // On the cursor's lines all eight dots are set, so the underline covers the glyph
            // there.
            const std::uint8_t dots = underline ? 0xFF : glyph[line];
            std::uint32_t* out =
                pixels_.data() +
                static_cast<std::size_t>(kTextScreenTop + row * kGlyphHeight + line) *
                    kScreenWidth +
                static_cast<std::size_t>(column) * kGlyphWidth;
            for (int dot = 0; dot < kGlyphWidth; ++dot) {
                // Bit 7 of a glyph byte is the leftmost dot.
                out[dot] = (dots & (0x80 >> dot)) != 0 ? foreground : background;
            }
        }
    }
}

// The result refers to runs_, which the next call clears, so a caller must be done with it by
// then.
const std::vector<RowRun>& TextRenderer::update(const TextPicture& picture) {
    runs_.clear();
    // A cursor that is hidden or off the page counts as row -1, which matches no row below.
    const int cursorRow = picture.cursorShown && picture.cursorRow >= 0 &&
                                  picture.cursorRow < kTextRows && picture.cursorColumn >= 0 &&
                                  picture.cursorColumn < kTextColumns
                              ? picture.cursorRow
                              : -1;
    if (!valid_) {
        std::fill(pixels_.begin(), pixels_.end(), word(0)); // the bars too
    }
    for (int row = 0; row < kTextRows; ++row) {
        const std::size_t at = static_cast<std::size_t>(row) * kRowBytes;
        // Both the row the cursor left and the row it reached are redrawn, one to erase the
        // underline and one to draw it.
        const bool cursorMoved =
            (row == cursorRow || row == shownCursorRow_) &&
            (cursorRow != shownCursorRow_ || picture.cursorColumn != shownCursorColumn_);
        const bool changed = !valid_ || cursorMoved ||
                             std::memcmp(shown_.data() + at, picture.cells + at, kRowBytes) != 0;
        if (!changed) {
            continue;
        }
        std::memcpy(shown_.data() + at, picture.cells + at, kRowBytes);
        drawRow(row, picture);
        const int firstLine = kTextScreenTop + row * kGlyphHeight;
        if (!runs_.empty() && runs_.back().firstRow + runs_.back().rowCount == firstLine) {
            runs_.back().rowCount += kGlyphHeight;
        } else {
            runs_.push_back({firstLine, kGlyphHeight});
        }
    }
    if (!valid_) {
        // The bars were painted as well, so the text rows' runs give way to one for the full
        // screen.
        runs_.assign(1, RowRun{0, kScreenHeight});
    }
    valid_ = true;
    shownCursorRow_ = cursorRow;
    shownCursorColumn_ = picture.cursorColumn;
    return runs_;
}
