// The picture run-length code and the palette member over a member's bytes.
#include "res/image_format.h"

#include "pc/little_endian.h"

void encodeImageHeader(std::span<std::uint8_t, kImageHeaderBytes> out, std::uint16_t width,
                       std::uint16_t height) {
    writeLe16(out.data(), width);
    writeLe16(out.data() + 2, height);
}

int decodeImageSize(MemberCursor* cursor, std::uint16_t* width, std::uint16_t* height) {
    *width = static_cast<std::uint16_t>(memberReadWord(cursor));
    *height = static_cast<std::uint16_t>(memberReadWord(cursor));
    // The record's size is a 16-bit quantity; a larger picture would wrap it, so it is refused.
    return std::uint32_t{*width} * *height <= kMaxImagePixels;
}

// Each pass consumes one token: the bytes FF 05 00 07 write five pixels of 7, while FF 00 00
// writes a single 0xFF.
void decodeImagePixels(MemberCursor* cursor, std::span<std::uint8_t> pixels) {
    std::size_t written = 0;
    while (written < pixels.size()) {
        auto b = static_cast<std::uint8_t>(memberReadByte(cursor));
        if (b != kRunMarker) {
            pixels[written++] = b;
            continue;
        }
        auto count = static_cast<std::uint16_t>(memberReadWord(cursor));
        if (count == 0) {
            pixels[written++] = kRunMarker;
            continue;
        }
        // Read only for a non-zero count: the escape for a literal 0xFF has no value byte, and
        // taking one would shift every later token.
        auto value = static_cast<std::uint8_t>(memberReadByte(cursor));
        std::size_t end = written + count;
        // A run may exceed the space left, as at the end of a member cut short, so it is clipped
        // to stay inside the area.
        if (end > pixels.size()) {
            end = pixels.size();
        }
        while (written < end) {
            pixels[written++] = value;
        }
    }
}

// Stores each stretch of equal pixels in its shorter form. The loop follows pixels.size(), so that
// must equal width x height for the header to match.
std::size_t encodeImage(std::uint16_t width, std::uint16_t height, ByteSpan pixels,
                        std::span<std::uint8_t> out) {
    encodeImageHeader(out.first<kImageHeaderBytes>(), width, height);
    std::size_t at = kImageHeaderBytes;
    std::size_t i = 0;
    while (i < pixels.size()) {
        std::uint8_t value = pixels[i];
        std::size_t length = 1;
        // The cap keeps the count within its 16-bit field; a longer stretch continues as a new run
        // in the next pass.
        while (i + length < pixels.size() && pixels[i + length] == value && length < kMaxRun) {
            ++length;
        }
        // A run costs 4 bytes; a literal costs 1 per pixel, or 3 for a pixel of 0xFF.
        std::size_t literalBytes = value == kRunMarker ? 3 * length : length;
        // At equal cost literals win: four pixels of 7 stay four bytes and five become a run,
        // whereas two of 0xFF would cost 6 and already become one.
        if (literalBytes > 4) {
            out[at] = kRunMarker;
            writeLe16(out.data() + at + 1, static_cast<std::uint16_t>(length));
            out[at + 3] = value;
            at += 4;
        } else {
            for (std::size_t k = 0; k < length; ++k) {
                if (value == kRunMarker) {
                    out[at] = kRunMarker;
                    writeLe16(out.data() + at + 1, 0);
                    at += 3;
                } else {
                    out[at++] = value;
                }
            }
        }
        i += length;
    }
    return at;
}

void decodePalette(MemberCursor* cursor, std::span<std::uint8_t, kPaletteBytes> rgb) {
    for (std::uint8_t& component : rgb) {
        component = static_cast<std::uint8_t>(memberReadByte(cursor));
    }
}
