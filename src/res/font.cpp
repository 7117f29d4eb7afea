// The font member's glyphs, each a new Image record in the table.
#include "res/font.h"

#include "pc/heap.h"
#include "res/font_format.h"
#include "res/library.h"

namespace {

// The next glyph's pixels as a new Image, or nullptr when memory runs out or the member ends
// inside the record (no half-read glyph is ever kept).
Image* readGlyph(MemberCursor* member, const GlyphHeader& header) {
    std::uint32_t pixelCount = std::uint32_t{header.width} * header.height;
    auto* record = static_cast<std::uint8_t*>(heapAlloc(pixelCount + kImageHeaderBytes));
    if (record == nullptr) {
        return nullptr;
    }
    encodeImageHeader(std::span<std::uint8_t, kImageHeaderBytes>(record, kImageHeaderBytes),
                      header.width, header.height);
    if (!decodeGlyphPixels(member, {record + kImageHeaderBytes, pixelCount})) {
        heapFree(record);
        return nullptr;
    }
    return reinterpret_cast<Image*>(record);
}

} // namespace

int loadFont(const char* name, Font* font) {
    if (!libFindMember(name)) {
        return 0;
    }
    MemberCursor* member = libMemberCursor();
    int glyphCount = decodeFontMagic(member) ? decodeFontCount(member) : -1;
    if (glyphCount < 0) {
        libEndMember();
        return 0;
    }
    // The table owns its glyphs, so those of an earlier load are released, not dropped.
    freeFont(font);
    for (int n = 0; n < glyphCount; ++n) {
        GlyphHeader header;
        Image* glyph = decodeGlyphHeader(member, &header) ? readGlyph(member, header) : nullptr;
        // A member ending inside a glyph, or memory running out, fails the load; the glyphs
        // already stored stay in the table for freeFont.
        if (glyph == nullptr) {
            libEndMember();
            return 0;
        }
        // A repeated code replaces the earlier glyph, which the table then no longer holds.
        heapFree(font->glyphs[header.code]);
        font->glyphs[header.code] = glyph;
    }
    libEndMember();
    return 1;
}

int freeFont(Font* font) {
    for (Image*& glyph : font->glyphs) {
        if (glyph != nullptr) {
            freeImage(glyph);
            glyph = nullptr;
        }
    }
    return 1;
}
