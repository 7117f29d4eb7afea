/*
 * Rewrites a picture's pixel indices so that its PNG colours survive being shown through another
 * palette. pictureInPalette walks the pixels of a copy, settles where an index goes the first time
 * it meets it, and reuses that answer afterwards. The helpers compare and print entries of
 * palettes packed as three bytes a colour.
 */
#include "picture_colours.h"

#include <array>
#include <cstdio>
#include <optional>

namespace libwriter {
namespace {

constexpr std::size_t kColours = 256;

bool sameColour(const Bytes& a, std::size_t at, const Bytes& b, std::size_t bt) {
    return a[3 * at] == b[3 * bt] && a[3 * at + 1] == b[3 * bt + 1] &&
           a[3 * at + 2] == b[3 * bt + 2];
}

std::string hexColour(const Bytes& palette, std::size_t index) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", palette[3 * index], palette[3 * index + 1],
                  palette[3 * index + 2]);
    return text;
}

} // namespace

Picture pictureInPalette(const Picture& picture, const Bytes& pngPalette, const Bytes& shownWith,
                         const std::string& path) {
    const std::size_t pngColours = pngPalette.size() / 3;
    // Where each index goes, decided once for every index the picture uses.
    std::array<std::optional<std::uint8_t>, kColours> placed;
    Picture moved = picture;
    for (std::size_t at = 0; at < moved.pixels.size(); ++at) {
        const std::uint8_t index = moved.pixels[at];
        if (!placed[index]) {
            // The range test comes first so that pngPalette is not read past its end. Trying the
            // same index before searching keeps duplicates apart: with black at both 0 and 16 in
            // both palettes, 16 stays 16.
            if (index >= pngColours || sameColour(pngPalette, index, shownWith, index)) {
                placed[index] = index;
            } else {
                for (std::size_t other = 0; other < kColours; ++other) {
                    if (sameColour(pngPalette, index, shownWith, other)) {
                        placed[index] = static_cast<std::uint8_t>(other);
                        break;
                    }
                }
            }
            if (!placed[index]) {
                // Pixels lie row by row, so in a picture 320 wide, pixel 645 is reported as (5,
                // 2).
                throw Error(path + ": colour " + hexColour(pngPalette, index) + " at (" +
                            std::to_string(at % moved.width) + ", " +
                            std::to_string(at / moved.width) +
                            ") is not in the palette it is shown with");
            }
        }
        moved.pixels[at] = *placed[index];
    }
    return moved;
}

} // namespace libwriter
