/*
 * Turns font outlines into pixels through FreeType: whole words as one anti-aliased coverage mask,
 * single glyphs as one-bit bitmaps unpacked to a byte per pixel. Both renderers set size and
 * transform on the face they are given, so neither relies on what an earlier call left there. A
 * load overwrites the face's glyph slot, so pixels are copied out before the next one.
 */
#include "type.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

struct Typeface {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    Typeface() = default;
    // A copy would release the same FreeType handles twice.
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;
    // The face goes before the library that owns it; the null checks cover a typeface that
    // openTypeface abandons half-opened.
    ~Typeface() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

// Defined here because the header only declares Typeface, and deleting it needs the complete type.
void TypefaceCloser::operator()(Typeface* face) const {
    std::default_delete<Typeface>()(face);
}

TypefaceOwner openTypeface(const std::string& path) {
    auto t = std::make_unique<Typeface>();
    if (FT_Init_FreeType(&t->library) != 0) {
        throw std::runtime_error("cannot start FreeType");
    }
    if (FT_New_Face(t->library, path.c_str(), 0, &t->face) != 0) {
        throw std::runtime_error("cannot open font " + path);
    }
    return TypefaceOwner(t.release());
}

// Scales the face so that a capital H is capHeight pixels tall.
static void sizeForCap(Typeface* t, float capHeight) {
    // At 72 dpi a point is a pixel, so this sets a 100-pixel em in 26.6 fixed point to measure the
    // H.
    FT_Set_Char_Size(t->face, 0, 100 * 64, 72, 72);
    FT_Set_Transform(t->face, nullptr, nullptr);
    FT_Load_Char(t->face, 'H', FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    float hAt100 = t->face->glyph->metrics.height / 64.0f;
    // If H is 70 pixels tall at 100, a capHeight of 66 needs an em of about 94.3.
    float em = 100 * capHeight / hAt100;
    FT_Set_Char_Size(t->face, 0, static_cast<FT_F26Dot6>(em * 64), 72, 72);
}

// The matrix is 16.16 fixed point: a shear of 0.25 moves a point 20 pixels above the baseline 5 to
// the right. FreeType transforms advances too, so xScale stretches letter spacing but not
// tracking.
static void setStyleTransform(Typeface* t, const TextStyle& style) {
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(style.xScale * 65536);
    m.xy = static_cast<FT_Fixed>(style.shear * 65536);
    m.yx = 0;
    m.yy = 0x10000;
    FT_Set_Transform(t->face, &m, nullptr);
}

Mask renderWord(Typeface* t, const std::u32string& text, const TextStyle& style, int padding,
                int* baselineY) {
    sizeForCap(t, style.capHeight);
    setStyleTransform(t, style);
    struct Piece {
        std::vector<unsigned char> gray;
        int width, rows, pitch, left, top;
    };
    std::vector<Piece> pieces;
    float pen = 0;
    // The bounds start inverted, so maxX stays below minX unless some glyph has ink.
    int minX = 1 << 20, maxX = -(1 << 20), maxTop = -(1 << 20), maxBottom = -(1 << 20);
    for (char32_t code : text) {
        FT_Load_Char(t->face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER);
        FT_GlyphSlot g = t->face->glyph;
        Piece p;
        p.width = static_cast<int>(g->bitmap.width);
        p.rows = static_cast<int>(g->bitmap.rows);
        p.pitch = g->bitmap.pitch;
        // Only the drawn position is rounded; pen keeps its fraction, so rounding errors don't
        // build up along the word.
        p.left = static_cast<int>(std::lround(pen)) + g->bitmap_left;
        p.top = g->bitmap_top;
        p.gray.assign(g->bitmap.buffer, g->bitmap.buffer + p.rows * std::abs(p.pitch));
        if (p.width > 0 && p.rows > 0) {
            minX = std::min(minX, p.left);
            maxX = std::max(maxX, p.left + p.width);
            maxTop = std::max(maxTop, p.top);
            // Rows below the baseline: 20 rows with a top of 15 leave 5.
            maxBottom = std::max(maxBottom, p.rows - p.top);
        }
        pieces.push_back(std::move(p));
        pen += g->advance.x / 64.0f + style.tracking;
    }
    FT_Set_Transform(t->face, nullptr, nullptr);
    // A word without ink gives a mask of padding alone and leaves baselineY unset.
    if (maxX < minX) {
        return makeMask(2 * padding, 2 * padding);
    }
    Mask m = makeMask(maxX - minX + 2 * padding, maxTop + maxBottom + 2 * padding);
    int baseline = padding + maxTop;
    for (const Piece& p : pieces) {
        for (int y = 0; y < p.rows; ++y) {
            for (int x = 0; x < p.width; ++x) {
                int mx = p.left - minX + padding + x, my = baseline - p.top + y;
                float a = p.gray[static_cast<std::size_t>(y) * p.pitch + x] / 255.0f;
                float& c = at(m, mx, my);
                // Neighbouring glyphs may overlap, so coverage adds up and is capped at 1.
                c = std::min(1.0f, c + a);
            }
        }
    }
    if (baselineY != nullptr) {
        *baselineY = baseline;
    }
    return m;
}

MonoGlyph renderMono(Typeface* t, char32_t code, int pixelSize) {
    FT_Set_Transform(t->face, nullptr, nullptr);
    FT_Set_Pixel_Sizes(t->face, 0, static_cast<FT_UInt>(pixelSize));
    MonoGlyph out;
    if (FT_Load_Char(t->face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        throw std::runtime_error("font has no glyph for a code the disk needs");
    }
    FT_GlyphSlot g = t->face->glyph;
    if (g->bitmap.pixel_mode != FT_PIXEL_MODE_MONO && g->bitmap.rows > 0) {
        throw std::runtime_error("FreeType gave an anti-aliased glyph for mono rendering");
    }
    out.width = static_cast<int>(g->bitmap.width);
    out.rows = static_cast<int>(g->bitmap.rows);
    out.left = g->bitmap_left;
    out.top = g->bitmap_top;
    // Rounds 26.6 to whole pixels: 500 (7.8 pixels) becomes 532 >> 6 = 8.
    out.advance = static_cast<int>((g->advance.x + 32) >> 6);
    out.bits.resize(static_cast<std::size_t>(out.width) * out.rows);
    for (int y = 0; y < out.rows; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Eight pixels to a byte, leftmost in the high bit: x = 10 is byte 1, shifted right by
            // 5.
            unsigned char byte = g->bitmap.buffer[y * g->bitmap.pitch + x / 8];
            out.bits[static_cast<std::size_t>(y) * out.width + x] = (byte >> (7 - x % 8)) & 1;
        }
    }
    return out;
}
