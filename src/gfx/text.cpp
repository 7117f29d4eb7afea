// Text with the bitmap font: each byte of a string is its glyph's index.
#include "gfx/text.h"

#include "gfx/blit.h"

Font font;

namespace {

constexpr std::uint16_t kLineWidth = 640;
constexpr std::uint16_t kDigitSpacing = 15;
constexpr unsigned kDigitZero = 0x30;
constexpr unsigned kLastCode = 0xFF;

// The glyph of a byte, or nullptr for a code the font leaves empty.
const Image* glyphOf(char code) {
    return font.glyphs[static_cast<std::uint8_t>(code)];
}

} // namespace

void drawString(std::uint16_t x, std::uint16_t y, const char* text) {
    std::uint16_t pen = x;
    for (const char* c = text; *c != 0; ++c) {
        const Image* glyph = glyphOf(*c);
        // A code without a glyph draws nothing and does not move the pen.
        if (glyph == nullptr) {
            continue;
        }
        drawImageKeyed(pen, y, 0, glyph);
        pen = static_cast<std::uint16_t>(pen + imageWidth(glyph));
    }
}

void drawTwoDigits(std::uint16_t x, std::uint16_t y, std::uint16_t value) {
    // Past 99 the tens place shows the codes after '9', as the original does; from 2,080 on that
    // code would pass the font's last entry, so the tens place is left as it was.
    unsigned tensCode = kDigitZero + value / 10;
    unsigned unitsCode = kDigitZero + value % 10;
    if (tensCode <= kLastCode) {
        if (const Image* tens = font.glyphs[tensCode]) {
            drawImage(x, y, tens);
        }
    }
    if (const Image* units = font.glyphs[unitsCode]) {
        drawImage(static_cast<std::uint16_t>(x + kDigitSpacing), y, units);
    }
}

std::uint16_t textWidth(const char* text) {
    std::uint16_t width = 0;
    for (const char* c = text; *c != 0; ++c) {
        if (const Image* glyph = glyphOf(*c)) {
            width = static_cast<std::uint16_t>(width + imageWidth(glyph));
        }
    }
    return width;
}

std::uint16_t centreX(const char* text) {
    auto room = static_cast<std::uint16_t>(kLineWidth - textWidth(text));
    return static_cast<std::uint16_t>(room >> 1);
}
