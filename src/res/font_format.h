#pragma once
// The stored form of the font member: "NFNT", a glyph count byte, then per glyph its code,
// width and height bytes and width x height pixels, uncompressed.
#include <cstddef>
#include <cstdint>
#include <span>

#include "res/member_cursor.h"

constexpr std::uint8_t kFontMagic[4] = {'N', 'F', 'N', 'T'};
constexpr std::size_t kFontHeaderBytes = 5;
constexpr std::size_t kGlyphHeaderBytes = 3;
constexpr std::size_t kMaxGlyphs = 255;

struct GlyphHeader {
    std::uint8_t code;
    std::uint8_t width;
    std::uint8_t height;
};

// 1 when the member begins with "NFNT" (the four bytes are read either way).
int decodeFontMagic(MemberCursor* cursor);
// The glyph count that follows the magic, or -1 when the member ends first.
int decodeFontCount(MemberCursor* cursor);
// The next glyph's code, width and height; 0 when the member ends inside them.
int decodeGlyphHeader(MemberCursor* cursor, GlyphHeader* header);
// The glyph's width x height pixels; 0 when the member ends inside them.
int decodeGlyphPixels(MemberCursor* cursor, std::span<std::uint8_t> pixels);

void encodeFontHeader(std::span<std::uint8_t, kFontHeaderBytes> out, std::uint8_t glyphCount);
void encodeGlyphHeader(std::span<std::uint8_t, kGlyphHeaderBytes> out, const GlyphHeader& header);
