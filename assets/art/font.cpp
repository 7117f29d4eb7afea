// FONT.FNT: a proportional face rendered one-bit by FreeType, every ink pixel in the text
// ramp colour of its row (80 at the top, 88 at the foot), so rotating 80..88 makes the text
// shimmer; and the readout digits 0x30..0x39 as opaque LCD cells.
#include <algorithm>
#include <stdexcept>

#include "artwork.h"

namespace {
// DejaVu Sans Bold at this size is 16 rows from ascender to descender.
constexpr int kPixelSize = 15;
constexpr int kSpaceWidth = 6;
constexpr int kTracking = 1;
constexpr int kLcdAdvance = 15; // the readouts put the units digit 15 pixels right
constexpr int kTextDigitBase = 0xC8;

// What each code shows; the texts write a-umlaut as '}' (the 7-bit Finnish habit).
char32_t shownAs(int code) {
    if (code == '}') {
        return U'\u00E4';
    }
    if (code >= kTextDigitBase && code < kTextDigitBase + 10) {
        return static_cast<char32_t>('0' + code - kTextDigitBase);
    }
    return static_cast<char32_t>(code);
}

// Seven crisp segments two pixels thick with cut corners, lit in the LCD colour with a
// darker edge; unlit segments stay faintly visible, as on a real display.
Picture lcdDigit(int digit, int height) {
    // Segments a..g: top, upper right, lower right, bottom, lower left, upper left, middle.
    static const unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const int left = 2, right = 12, top = 1, bottom = height - 2;
    const int upper = (top + bottom) / 2, lower = upper + 1; // the middle bar's two rows
    Picture p{kLcdAdvance, height,
              std::vector<std::uint8_t>(static_cast<std::size_t>(kLcdAdvance) * height, kBlack)};
    auto segment = [&](int s, int x, int y, bool edge) {
        bool lit = kSegments[digit] >> s & 1;
        at(p, x, y) = static_cast<std::uint8_t>(lit ? (edge ? kLcdLast - 2 : kLcdLast) : kLcdFirst);
    };
    for (int x = left + 1; x <= right - 1; ++x) {
        bool end = x == left + 1 || x == right - 1;
        segment(0, x, top, end);
        segment(3, x, bottom, end);
        if (!end) {
            segment(0, x, top + 1, x == left + 2 || x == right - 2);
            segment(3, x, bottom - 1, x == left + 2 || x == right - 2);
            segment(6, x, upper, x == left + 2 || x == right - 2);
            segment(6, x, lower, x == left + 2 || x == right - 2);
        }
    }
    for (int y = top + 1; y <= upper - 1; ++y) {
        bool end = y == top + 1 || y == upper - 1;
        segment(5, left, y, end);
        segment(1, right, y, end);
        if (!end) {
            segment(5, left + 1, y, y == top + 2 || y == upper - 2);
            segment(1, right - 1, y, y == top + 2 || y == upper - 2);
        }
    }
    for (int y = lower + 1; y <= bottom - 1; ++y) {
        bool end = y == lower + 1 || y == bottom - 1;
        segment(4, left, y, end);
        segment(2, right, y, end);
        if (!end) {
            segment(4, left + 1, y, y == lower + 2 || y == bottom - 2);
            segment(2, right - 1, y, y == lower + 2 || y == bottom - 2);
        }
    }
    return p;
}
} // namespace

std::map<int, Picture> drawFont(const Typefaces& faces) {
    std::vector<int> codes;
    for (int c = 0x20; c <= 0x7E; ++c) {
        if (c < '0' || c > '9') {
            codes.push_back(c);
        }
    }
    for (int d = 0; d < 10; ++d) {
        codes.push_back(kTextDigitBase + d);
    }

    std::map<int, MonoGlyph> mono;
    int ascent = 0, descent = 0;
    for (int code : codes) {
        MonoGlyph g = renderMono(faces.text, shownAs(code), kPixelSize);
        if (g.rows > 0) {
            ascent = std::max(ascent, g.top);
            descent = std::max(descent, g.rows - g.top);
        }
        mono[code] = std::move(g);
    }
    int height = ascent + descent;
    if (height > kStripRows) {
        throw std::runtime_error("font is taller than the scroll strip");
    }

    std::map<int, Picture> font;
    for (int code : codes) {
        const MonoGlyph& g = mono[code];
        int shiftRight = std::max(0, -g.left);
        int width = code == ' ' ? kSpaceWidth
                                : std::max(g.advance + kTracking, shiftRight + g.left + g.width);
        Picture p{width, height,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
        for (int y = 0; y < g.rows; ++y) {
            for (int x = 0; x < g.width; ++x) {
                if (!g.bits[static_cast<std::size_t>(y) * g.width + x]) {
                    continue;
                }
                int px = x + g.left + shiftRight, py = ascent - g.top + y;
                if (px < 0 || px >= width || py < 0 || py >= height) {
                    continue;
                }
                at(p, px, py) = static_cast<std::uint8_t>(kRampFirst + py * 9 / height);
            }
        }
        font[code] = std::move(p);
    }
    for (int d = 0; d < 10; ++d) {
        font['0' + d] = lcdDigit(d, height);
    }
    return font;
}

int fontTextWidth(const std::map<int, Picture>& font, const std::string& text) {
    int width = 0;
    for (unsigned char c : text) {
        auto glyph = font.find(c);
        if (glyph != font.end()) {
            width += glyph->second.width;
        }
    }
    return width;
}
