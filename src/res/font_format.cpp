// The font member's records over a member's bytes.
#include "res/font_format.h"

// Each byte is read before the comparison, so the cursor moves past the whole magic even after a
// mismatch. A negative end-of-member result matches no byte.
int decodeFontMagic(MemberCursor* cursor) {
    int matches = 1;
    for (std::uint8_t expected : kFontMagic) {
        std::int16_t b = memberReadByte(cursor);
        matches = matches && b == expected;
    }
    return matches;
}

// A negative result passes through unchanged; loadFont takes it as a failed load.
int decodeFontCount(MemberCursor* cursor) {
    return memberReadByte(cursor);
}

// Reads code, width and height in that order, and fills the header only when all three arrived.
int decodeGlyphHeader(MemberCursor* cursor, GlyphHeader* header) {
    std::int16_t code = memberReadByte(cursor);
    std::int16_t width = memberReadByte(cursor);
    std::int16_t height = memberReadByte(cursor);
    if (code < 0 || width < 0 || height < 0) {
        return 0;
    }
    *header = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(width),
               static_cast<std::uint8_t>(height)};
    return 1;
}

// On failure the pixels read so far stay overwritten, so the caller must discard the buffer. An
// empty span succeeds without reading.
int decodeGlyphPixels(MemberCursor* cursor, std::span<std::uint8_t> pixels) {
    for (std::uint8_t& pixel : pixels) {
        std::int16_t b = memberReadByte(cursor);
        if (b < 0) {
            return 0;
        }
        pixel = static_cast<std::uint8_t>(b);
    }
    return 1;
}

void encodeFontHeader(std::span<std::uint8_t, kFontHeaderBytes> out, std::uint8_t glyphCount) {
    for (std::size_t i = 0; i < sizeof kFontMagic; ++i) {
        out[i] = kFontMagic[i];
    }
    // The count follows the four magic bytes.
    out[4] = glyphCount;
}

void encodeGlyphHeader(std::span<std::uint8_t, kGlyphHeaderBytes> out, const GlyphHeader& header) {
    out[0] = header.code;
    out[1] = header.width;
    out[2] = header.height;
}
