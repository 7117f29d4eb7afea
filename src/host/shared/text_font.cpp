/*
 * Turns PSF console fonts into one 256-glyph table in code page 437 order. consoleFontParse picks
 * the PSF1 or PSF2 reader by the magic bytes; each reader checks sizes before copying glyphs, then
 * walks the Unicode table to map characters to glyph numbers. textFontBuild then turns each code
 * into its Unicode character and searches the parsed fonts in the order given, so earlier fonts
 * take precedence. A parse failure gives no font and a reason, while a failed build still fills
 * the glyphs it found.
 */
#include "host/shared/text_font.h"

#include <cstring>

#include "pc/little_endian.h"
#include "pc/text_page.h"

namespace {

constexpr std::uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr std::size_t kPsf1HeaderBytes = 4;
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint8_t kPsf1ModeSequences = 0x04;
constexpr std::uint16_t kPsf1Separator = 0xFFFF; // ends a glyph's characters
constexpr std::uint16_t kPsf1SequenceStart = 0xFFFE;

constexpr std::uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t kPsf2HeaderBytes = 32;
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2SequenceStart = 0xFE;
constexpr std::uint32_t kLargestGlyphCount = 65536;
constexpr std::uint32_t kLargestGlyphSide = 64;

// Characters some fonts draw under another code point of the same shape.
constexpr std::pair<char32_t, char32_t> kSameShape[] = {
    {U'\u25BA', U'\u25B6'}, // black right-pointing pointer / triangle
    {U'\u25C4', U'\u25C0'}, // black left-pointing pointer / triangle
    {U'\u2302', U'\u2206'}, // house / increment
    {U'\u00B6', U'\u204B'}, // pilcrow
};

// One UTF-8 character of a code page 437 glyph name.
char32_t decodeUtf8(const char* text) {
    // Handles one to three bytes and checks nothing, so it suits only well-formed names of
    // characters up to U+FFFF. For example E2 96 BA gives 0x2000 | 0x580 | 0x3A = U+25BA.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (bytes[0] < 0x80) {
        return bytes[0];
    }
    if ((bytes[0] & 0xE0) == 0xC0) {
        return static_cast<char32_t>(bytes[0] & 0x1F) << 6 | (bytes[1] & 0x3F);
    }
    return static_cast<char32_t>(bytes[0] & 0x0F) << 12 |
           static_cast<char32_t>(bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F);
}

// A UTF-8 sequence within [at, end); false when it is cut short or malformed.
bool nextUtf8(const std::uint8_t*& at, const std::uint8_t* end, char32_t& character) {
    // Reads a byte before any length check, so the caller must make sure that at is not end. On
    // failure at stays where it was, though character may already be changed.
    const std::uint8_t first = *at;
    int more = 0;
    if (first < 0x80) {
        character = first;
    } else if ((first & 0xE0) == 0xC0) {
        character = first & 0x1F;
        more = 1;
    } else if ((first & 0xF0) == 0xE0) {
        character = first & 0x0F;
        more = 2;
    } else if ((first & 0xF8) == 0xF0) {
        character = first & 0x07;
        more = 3;
    } else {
        return false;
    }
    // The lead byte counts too: a three-byte character has more = 2 and needs at least 3 bytes
    // left.
    if (end - at <= more) {
        return false;
    }
    for (int i = 1; i <= more; ++i) {
        if ((at[i] & 0xC0) != 0x80) {
            return false;
        }
        character = character << 6 | (at[i] & 0x3F);
    }
    at += more + 1;
    return true;
}

bool glyphsFit(std::size_t offset, std::uint64_t glyphCount, std::size_t bytesPerGlyph,
               std::size_t count) {
    // Testing offset first keeps count - offset from wrapping below zero, and the 64-bit glyph
    // count keeps the product from overflowing where std::size_t is 32 bits.
    return offset <= count && glyphCount * bytesPerGlyph <= count - offset;
}

std::optional<ConsoleFont> parsePsf1(const std::uint8_t* bytes, std::size_t count,
                                     std::string& error) {
    // Reading bytes 2 and 3 relies on consoleFontParse having seen the whole four-byte header.
    const std::uint8_t mode = bytes[2];
    ConsoleFont font;
    font.width = 8;
    font.height = bytes[3];
    font.bytesPerGlyph = font.height;
    const std::size_t glyphCount = (mode & kPsf1Mode512) != 0 ? 512 : 256;
    if (font.height == 0) {
        error = "glyphs of no height";
        return std::nullopt;
    }
    if (!glyphsFit(kPsf1HeaderBytes, glyphCount, font.bytesPerGlyph, count)) {
        error = "the glyphs are cut short";
        return std::nullopt;
    }
    // Either flag is taken to mean that a table follows the glyphs.
    if ((mode & (kPsf1ModeHasTable | kPsf1ModeSequences)) == 0) {
        error = "no Unicode table";
        return std::nullopt;
    }
    const std::uint8_t* glyphStart = bytes + kPsf1HeaderBytes;
    font.glyphs.assign(glyphStart, glyphStart + glyphCount * font.bytesPerGlyph);
    std::size_t at = kPsf1HeaderBytes + glyphCount * font.bytesPerGlyph;
    std::size_t glyph = 0;
    bool inSequence = false; // a sequence of combining characters names no single character
    // The table has one entry per glyph in glyph order, each closed by a separator, so counting
    // separators gives the glyph number. Bytes after the last entry are ignored.
    while (glyph < glyphCount) {
        // Cannot wrap: glyphsFit put at no further than count, and it advances by 2 only after
        // this test.
        if (count - at < 2) {
            error = "the Unicode table is cut short";
            return std::nullopt;
        }
        const std::uint16_t value = readLe16(bytes + at);
        at += 2;
        if (value == kPsf1Separator) {
            ++glyph;
            inSequence = false;
        } else if (value == kPsf1SequenceStart) {
            inSequence = true;
        } else if (!inSequence) {
            // emplace keeps an existing entry, so when two glyphs claim a character the
            // lower-numbered one wins.
            font.glyphOf.emplace(value, glyph);
        }
    }
    return font;
}

std::optional<ConsoleFont> parsePsf2(const std::uint8_t* bytes, std::size_t count,
                                     std::string& error) {
    if (count < kPsf2HeaderBytes) {
        error = "the header is cut short";
        return std::nullopt;
    }
    const std::uint32_t headerBytes = readLe32(bytes + 8);
    const std::uint32_t flags = readLe32(bytes + 12);
    const std::uint32_t glyphCount = readLe32(bytes + 16);
    const std::uint32_t bytesPerGlyph = readLe32(bytes + 20);
    const std::uint32_t height = readLe32(bytes + 24);
    const std::uint32_t width = readLe32(bytes + 28);
    // Bounding the sides first keeps height * ((width + 7) / 8) small, so it cannot overflow. Rows
    // are padded to whole bytes: 9 dots wide and 16 high must give 2 * 16 = 32 bytes per glyph.
    if (width == 0 || height == 0 || width > kLargestGlyphSide || height > kLargestGlyphSide ||
        glyphCount == 0 || glyphCount > kLargestGlyphCount ||
        bytesPerGlyph != height * ((width + 7) / 8) || headerBytes < kPsf2HeaderBytes) {
        error = "an impossible glyph shape or count";
        return std::nullopt;
    }
    // The glyphs start at the header size the file states, which may exceed the 32 bytes read
    // here.
    if (!glyphsFit(headerBytes, glyphCount, bytesPerGlyph, count)) {
        error = "the glyphs are cut short";
        return std::nullopt;
    }
    if ((flags & kPsf2HasTable) == 0) {
        error = "no Unicode table";
        return std::nullopt;
    }
    ConsoleFont font;
    font.width = static_cast<int>(width);
    font.height = static_cast<int>(height);
    font.bytesPerGlyph = bytesPerGlyph;
    font.glyphs.assign(bytes + headerBytes,
                       bytes + headerBytes + static_cast<std::size_t>(glyphCount) * bytesPerGlyph);
    const std::uint8_t* at =
        bytes + headerBytes + static_cast<std::size_t>(glyphCount) * bytesPerGlyph;
    const std::uint8_t* end = bytes + count;
    std::size_t glyph = 0;
    bool inSequence = false;
    while (glyph < glyphCount) {
        if (at == end) {
            error = "the Unicode table is cut short";
            return std::nullopt;
        }
        // Both markers are tested before decoding because FE and FF never occur in UTF-8, and
        // nextUtf8 would reject them as malformed.
        if (*at == kPsf2Separator) {
            ++at;
            ++glyph;
            inSequence = false;
            continue;
        }
        if (*at == kPsf2SequenceStart) {
            ++at;
            inSequence = true;
            continue;
        }
        char32_t character = 0;
        if (!nextUtf8(at, end, character)) {
            error = "the Unicode table holds a broken UTF-8 sequence";
            return std::nullopt;
        }
        // Characters inside a sequence are still decoded, both to step over them and to catch
        // broken bytes.
        if (!inSequence) {
            font.glyphOf.emplace(character, glyph);
        }
    }
    return font;
}

// Fonts of another size are skipped, so each glyph returned has exactly kGlyphHeight bytes, one a
// row. The pointer leads into the font's own storage and lasts only as long as that stays
// unchanged.
const std::uint8_t* glyphFor(const std::vector<ConsoleFont>& fonts, char32_t character) {
    for (const ConsoleFont& font : fonts) {
        if (font.width != kGlyphWidth || font.height != kGlyphHeight) {
            continue;
        }
        if (const auto found = font.glyphOf.find(character); found != font.glyphOf.end()) {
            return font.glyphs.data() + found->second * font.bytesPerGlyph;
        }
    }
    return nullptr;
}

} // namespace

std::optional<ConsoleFont> consoleFontParse(const std::uint8_t* bytes, std::size_t count,
                                            std::string& error) {
    if (count >= kPsf1HeaderBytes && std::memcmp(bytes, kPsf1Magic, sizeof kPsf1Magic) == 0) {
        return parsePsf1(bytes, count, error);
    }
    // Only the magic is known to be there at this point; parsePsf2 checks for the full header
    // itself.
    if (count >= sizeof kPsf2Magic && std::memcmp(bytes, kPsf2Magic, sizeof kPsf2Magic) == 0) {
        return parsePsf2(bytes, count, error);
    }
    error = "not a PSF font";
    return std::nullopt;
}

char32_t cp437Character(std::uint8_t code) {
    return code == 0 ? U' ' : decodeUtf8(cp437ToUtf8(code));
}

bool textFontBuild(const std::vector<ConsoleFont>& fonts,
                   std::array<std::uint8_t, kTextFontBytes>& glyphs, std::string& missing) {
    missing.clear();
    for (int code = 0; code < 256; ++code) {
        const char32_t character = cp437Character(static_cast<std::uint8_t>(code));
        const std::uint8_t* glyph = glyphFor(fonts, character);
        for (const auto& [wanted, alike] : kSameShape) {
            if (glyph == nullptr && wanted == character) {
                glyph = glyphFor(fonts, alike);
            }
        }
        if (glyph == nullptr) {
            // The slot of a missing code is left as the caller passed it, and the loop goes on so
            // that missing lists every such character.
            missing += cp437ToUtf8(static_cast<std::uint8_t>(code));
            continue;
        }
        std::memcpy(glyphs.data() + static_cast<std::size_t>(code) * kGlyphHeight, glyph,
                    kGlyphHeight);
    }
    return missing.empty();
}
