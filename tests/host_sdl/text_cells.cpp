/*
 * Turns a screen capture back into the text that a window shows. textCellsIn works out where the
 * text page lies in the capture, and its result goes to cellShows, which samples one pixel for
 * each glyph dot of a cell and compares it with the colour expected there. rowText recognises
 * characters by trying glyphs with cellShows until one fits. Nothing is kept between calls, so a
 * window that moves needs its cells located again.
 */
#include "text_cells.h"

#include <algorithm>

#include "host/shared/text_font.h"

namespace {

constexpr int kDotsWide = 640;
constexpr int kDotsHigh = 480;
constexpr int kTextTop = 40; // (480 - 25 x 16) / 2
constexpr int kColumns = 80;

constexpr std::uint32_t kVga[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

} // namespace

std::uint32_t vgaTextColour(int index) {
    return kVga[index & 0x0F];
}

std::optional<TextCells> textCellsIn(const WindowGeometry& window, const ScreenImage& screen) {
    const int scale = std::min(window.width / kDotsWide, window.height / kDotsHigh);
    // A window smaller than 640x480 divides to scale 0, and one reaching past the capture would
    // make cellShows sample pixels outside it.
    if (scale < 1 || window.x < 0 || window.y < 0 || window.x + window.width > screen.width ||
        window.y + window.height > screen.height) {
        return std::nullopt;
    }
    TextCells cells;
    cells.scale = scale;
    cells.left = window.x + (window.width - kDotsWide * scale) / 2;
    // A 1280x1024 window at (0, 0) has scale 2, so top is 0 + 64 / 2 + 40 * 2 = 112.
    cells.top = window.y + (window.height - kDotsHigh * scale) / 2 + kTextTop * scale;
    return cells;
}

bool cellShows(const ScreenImage& screen, const TextCells& cells, int row, int column,
               std::uint8_t character, std::uint8_t attribute) {
    const std::uint8_t* glyph =
        kTextFontGlyphs.data() + static_cast<std::size_t>(character) * kGlyphHeight;
    const std::uint32_t foreground = vgaTextColour(attribute & 0x0F);
    const std::uint32_t background = vgaTextColour(attribute >> 4);
    for (int line = 0; line < kGlyphHeight; ++line) {
        for (int dot = 0; dot < kGlyphWidth; ++dot) {
            const bool set = (glyph[line] & (0x80 >> dot)) != 0;
            // The middle of the dot's square at the window's scale.
            const int x = cells.left + (column * kGlyphWidth + dot) * cells.scale + cells.scale / 2;
            const int y = cells.top + (row * kGlyphHeight + line) * cells.scale + cells.scale / 2;
            if (screen.at(x, y) != (set ? foreground : background)) {
                return false;
            }
        }
    }
    return true;
}

std::string rowText(const ScreenImage& screen, const TextCells& cells, int row,
                    std::uint8_t attribute) {
    std::string text;
    for (int column = 0; column < kColumns; ++column) {
        char shown = '~';
        // The blank goes first because a lower code with an equally empty glyph would otherwise
        // win the search below.
        if (cellShows(screen, cells, row, column, ' ', attribute)) {
            shown = ' ';
        } else {
            for (int code = 0; code < 256; ++code) {
                if (cellShows(screen, cells, row, column, static_cast<std::uint8_t>(code),
                              attribute)) {
                    shown = static_cast<char>(code);
                    break;
                }
            }
        }
        text += shown;
    }
    return text;
}
