#pragma once
// Type through FreeType: anti-aliased words as masks for the pictures, and one-bit glyphs for
// the bitmap font.
#include <memory>
#include <string>
#include <vector>

#include "raster.h"

struct Typeface;
struct TypefaceCloser {
    void operator()(Typeface* face) const;
};
// A face and the FreeType instance behind it, released together.
using TypefaceOwner = std::unique_ptr<Typeface, TypefaceCloser>;

// Opens a font file; throws std::runtime_error naming the file when it cannot.
TypefaceOwner openTypeface(const std::string& path);

struct TextStyle {
    float capHeight = 20; // height of a capital H in pixels
    float xScale = 1;     // horizontal stretch
    float shear = 0;      // italic slant: x moves right by shear * height above the baseline
    float tracking = 0;   // extra pixels between letters
};

// The word's coverage in a mask that holds its ink plus padding on every side; baselineY gets
// the baseline's row and the mask's width follows the ink.
Mask renderWord(Typeface* face, const std::u32string& text, const TextStyle& style, int padding,
                int* baselineY);

// One glyph rendered without anti-aliasing at a pixel size.
struct MonoGlyph {
    int width = 0, rows = 0;         // bitmap size
    int left = 0, top = 0;           // bitmap offset from the pen and above the baseline
    int advance = 0;                 // rounded advance in pixels
    std::vector<unsigned char> bits; // 1 where ink, width x rows
};
MonoGlyph renderMono(Typeface* face, char32_t code, int pixelSize);
