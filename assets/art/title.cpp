// The disk's name in chrome over the backdrop, drawn opaque at (70, 20).
#include <algorithm>
#include <cmath>

#include "artwork.h"
#include "effects.h"

namespace {
constexpr int kWidth = 500;
// The first row of buttons starts at y 100, so the picture ends above it.
constexpr int kHeight = 80;
constexpr float kCapHeight = 66;
constexpr int kPadding = 10;
} // namespace

Picture drawTitle(const Typefaces& faces, ColourTable& main) {
    TextStyle style;
    style.capHeight = kCapHeight;
    style.tracking = 3;
    int baseline = 0;
    Mask word = renderWord(faces.display, U"VORTELIX", style, kPadding, &baseline);
    // Condense until the word and its shadow fit the picture.
    for (int pass = 0; pass < 3; ++pass) {
        float ink = static_cast<float>(word.width - 2 * kPadding);
        float target = kWidth - 14;
        style.xScale *= target / ink;
        word = renderWord(faces.display, U"VORTELIX", style, kPadding, &baseline);
    }
    int ink = word.width - 2 * kPadding;
    int offsetX = (kWidth - 6 - ink) / 2 - kPadding;
    int capTop = 4;
    int offsetY = capTop - (baseline - static_cast<int>(std::lround(kCapHeight)));

    Mask letters = placed(word, kWidth, kHeight, offsetX, offsetY);
    Mask outline = dilate(letters, 1.3f);
    Mask shadow = shifted(blur(dilate(letters, 1.0f), 5), 5, 5);

    Rgb backdrop = colourOf(main, kBackdrop);
    Canvas c = makeCanvas(kWidth, kHeight, backdrop);
    paintMask(c, shadow, 0, 0, rgbHex(0x000000), 0.8f);
    paintMask(c, outline, 0, 0, rgbHex(0x04030C));

    // Chrome: sky above, a bright band above the middle, the horizon, copper below, dark foot.
    const std::vector<Stop> chrome = {
        {0.00f, rgbHex(0x23358A)},  {0.20f, rgbHex(0x5E86E0)},  {0.38f, rgbHex(0xC8E0FF)},
        {0.47f, rgbHex(0xFFFFFF)},  {0.505f, rgbHex(0xE8F0FF)}, {0.515f, rgbHex(0x1C1830)},
        {0.545f, rgbHex(0x4A2410)}, {0.64f, rgbHex(0xA84E1A)},  {0.78f, rgbHex(0xF2A456)},
        {0.86f, rgbHex(0xFFD79A)},  {0.93f, rgbHex(0xB86226)},  {1.00f, rgbHex(0x3A1606)}};
    Mask light = bevelLight(letters, 4);
    Mask rim = subtract(letters, shifted(letters, 1, 1));
    paintMaskWith(c, letters, 0, 0, [&](int x, int y) {
        float t = (y + 0.5f - capTop) / kCapHeight;
        Rgb base = gradient(chrome, t);
        float l = at(light, x, y);
        Rgb lit =
            l > 0 ? mix(base, rgbHex(0xFFFFFF), l * 0.55f) : mix(base, rgbHex(0x000008), -l * 0.6f);
        return mix(lit, rgbHex(0xFFFFFF), std::min(1.0f, at(rim, x, y)) * 0.65f);
    });

    // Glints on the tops of two letters.
    paintGlint(c, offsetX + kPadding + ink * 0.255f, capTop + 2.5f, 11, rgbHex(0xFFFFFF));
    paintGlint(c, offsetX + kPadding + ink * 0.628f, capTop + 1.5f, 8, rgbHex(0xFFFFFF));

    // Backdrop pixels stay exactly colour 16; the rest share the title's ranges.
    Mask touched = maxOf(maxOf(outline, shadow), letters);
    std::vector<int> forced(c.pixels.size(), -1);
    std::vector<Rgb> samples;
    for (std::size_t i = 0; i < c.pixels.size(); ++i) {
        Rgb p = c.pixels[i];
        float diff =
            std::fabs(p.r - backdrop.r) + std::fabs(p.g - backdrop.g) + std::fabs(p.b - backdrop.b);
        if (touched.cover[i] < 0.02f && diff < 6) {
            forced[i] = kBackdrop;
        } else {
            samples.push_back(p);
        }
    }
    std::vector<int> allowed = indexRange(kTitleFirst, kTitleLast);
    std::vector<int> extra = indexRange(kTitleExtraFirst, kTitleExtraLast);
    allowed.insert(allowed.end(), extra.begin(), extra.end());
    std::vector<Rgb> fitted = fitColours(samples, static_cast<int>(allowed.size()));
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        setColour(main, allowed[i], fitted[i]);
    }
    allowed.push_back(kBackdrop);
    return quantise(c, main, allowed, forced);
}
