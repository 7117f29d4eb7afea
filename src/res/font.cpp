// The font member: "NFNT", a glyph count, then uncompressed glyph records by character code.
#include "res/font.h"

#include "pc/heap.h"
#include "res/library.h"

namespace {

constexpr char kFontMagic[4] = {'N', 'F', 'N', 'T'};
constexpr int kGlyphHeaderBytes = 4;

// The next glyph record as a new Image, or nullptr when memory runs out or the member ends
// inside the record (no half-read glyph is ever kept).
Image* readGlyph(std::int16_t width, std::int16_t height) {
    std::uint32_t pixelCount =
        static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
    auto* record = static_cast<std::uint8_t*>(heapAlloc(pixelCount + kGlyphHeaderBytes));
    if (record == nullptr) {
        return nullptr;
    }
    record[0] = static_cast<std::uint8_t>(width);
    record[1] = 0;
    record[2] = static_cast<std::uint8_t>(height);
    record[3] = 0;
    for (std::uint32_t i = 0; i < pixelCount; ++i) {
        std::int16_t pixel = libReadByte();
        if (pixel < 0) {
            heapFree(record);
            return nullptr;
        }
        record[kGlyphHeaderBytes + i] = static_cast<std::uint8_t>(pixel);
    }
    return reinterpret_cast<Image*>(record);
}

} // namespace

int loadFont(const char* name, Font* font) {
    if (!libFindMember(name)) {
        return 0;
    }
    for (char expected : kFontMagic) {
        if (libReadByte() != expected) {
            libEndMember();
            return 0;
        }
    }
    std::int16_t glyphCount = libReadByte();
    if (glyphCount < 0) {
        libEndMember();
        return 0;
    }
    // The table owns its glyphs, so those of an earlier load are released, not dropped.
    freeFont(font);
    for (int n = 0; n < glyphCount; ++n) {
        std::int16_t code = libReadByte();
        std::int16_t width = libReadByte();
        std::int16_t height = libReadByte();
        bool ended = code < 0 || width < 0 || height < 0;
        Image* glyph = ended ? nullptr : readGlyph(width, height);
        // A member ending inside a glyph, or memory running out, fails the load; the glyphs
        // already stored stay in the table for freeFont.
        if (glyph == nullptr) {
            libEndMember();
            return 0;
        }
        // A repeated code replaces the earlier glyph, which the table then no longer holds.
        heapFree(font->glyphs[code]);
        font->glyphs[code] = glyph;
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
