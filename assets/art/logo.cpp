// The group's name across the 640x84 band of the intro. It is first seen as a silhouette
// (colour 0 black, every other colour white), so the shape alone must carry it: wide slanted
// letters cut by three slices whose strips run out to both sides as speed lines.
#include <algorithm>
#include <cmath>

#include "artwork.h"
#include "effects.h"

namespace {
constexpr int kWidth = 640, kHeight = 84;
constexpr float kCapHeight = 62;
constexpr int kPadding = 6;
constexpr int kCapTop = 11;
// Slices through the lower part of the letters: (top row, rows) from the cap top.
struct Slice {
    float at, rows;
};
constexpr Slice kSlices[] = {{0.56f, 2.0f}, {0.71f, 2.5f}, {0.85f, 3.0f}};
} // namespace

Picture drawLogo(const Typefaces& faces, ColourTable& logo) {
    TextStyle style;
    style.capHeight = kCapHeight;
    style.xScale = 1.08f;
    style.shear = 0.22f;
    style.tracking = 5;
    int baseline = 0;
    Mask word = renderWord(faces.display, U"KALDORA", style, kPadding, &baseline);
    int ink = word.width - 2 * kPadding;
    int offsetX = (kWidth - ink) / 2 - kPadding;
    int offsetY = kCapTop - (baseline - static_cast<int>(std::lround(kCapHeight)));

    Mask letters = placed(word, kWidth, kHeight, offsetX, offsetY);
    int inkLeft = offsetX + kPadding, inkRight = inkLeft + ink;

    // Speed lines: the strips between the slices, reaching further out the lower they sit.
    float bottom = kCapTop + kCapHeight;
    Mask lines = makeMask(kWidth, kHeight);
    for (int i = 0; i < 3; ++i) {
        float top = kCapTop + kCapHeight * kSlices[i].at + kSlices[i].rows;
        float end = i < 2 ? kCapTop + kCapHeight * kSlices[i + 1].at : bottom;
        float reach = 44.0f + 22.0f * static_cast<float>(i);
        for (int side = 0; side < 2; ++side) {
            float x0 = side == 0 ? inkLeft - reach : inkRight - 14;
            float x1 = side == 0 ? inkLeft + 14 : inkRight + reach;
            fillShape(lines, [&](float px, float py) {
                if (py < top || py > end) {
                    return 1.0f;
                }
                // The ends are cut on the letters' slant.
                float lx = px - style.shear * (bottom - py);
                return std::max(x0 - lx, lx - x1);
            });
        }
    }
    Mask shape = maxOf(letters, lines);
    for (const Slice& s : kSlices) {
        float top = kCapTop + kCapHeight * s.at;
        for (int y = 0; y < kHeight; ++y) {
            float overlap =
                std::clamp(std::min(y + 1.0f, top + s.rows) - std::max<float>(y, top), 0.0f, 1.0f);
            if (overlap <= 0) {
                continue;
            }
            for (int x = 0; x < kWidth; ++x) {
                at(shape, x, y) *= 1 - overlap;
            }
        }
    }
    Mask outline = dilate(shape, 1.4f);

    Canvas c = makeCanvas(kWidth, kHeight, rgbHex(0x000000));
    paintMask(c, outline, 0, 0, rgbHex(0x3A0A06));
    // Molten gold: a pale crown, gold body, a red horizon, embers at the foot.
    const std::vector<Stop> metal = {{0.00f, rgbHex(0xFFF6D8)},  {0.16f, rgbHex(0xFFD860)},
                                     {0.40f, rgbHex(0xF29A1C)},  {0.52f, rgbHex(0xFFE7A0)},
                                     {0.545f, rgbHex(0x8A1E08)}, {0.70f, rgbHex(0xD8401A)},
                                     {0.86f, rgbHex(0xF07A2A)},  {1.00f, rgbHex(0x6A1408)}};
    Mask light = bevelLight(shape, 3);
    paintMaskWith(c, shape, 0, 0, [&](int x, int y) {
        Rgb base = gradient(metal, (y + 0.5f - kCapTop) / kCapHeight);
        float l = at(light, x, y);
        return l > 0 ? mix(base, rgbHex(0xFFFFFF), l * 0.6f)
                     : mix(base, rgbHex(0x200000), -l * 0.7f);
    });
    paintGlint(c, inkLeft + ink * 0.36f, kCapTop + 1.5f, 12, rgbHex(0xFFFFFF));
    paintGlint(c, inkLeft + ink * 0.93f, kCapTop + kCapHeight * 0.30f, 8, rgbHex(0xFFF0C0));

    // Colour 0 only where nothing is drawn, so the silhouette is the shape exactly.
    std::vector<int> forced(c.pixels.size(), -1);
    std::vector<Rgb> samples;
    for (std::size_t i = 0; i < c.pixels.size(); ++i) {
        Rgb p = c.pixels[i];
        bool lit = outline.cover[i] >= 0.5f || p.r + p.g + p.b > 90;
        if (!lit) {
            forced[i] = kBlack;
        } else {
            samples.push_back(p);
        }
    }
    setColour(logo, 0, rgbHex(0x000000));
    std::vector<int> allowed = indexRange(1, 255);
    std::vector<Rgb> fitted = fitColours(samples, 255);
    for (int i = 0; i < 255; ++i) {
        setColour(logo, i + 1, fitted[static_cast<std::size_t>(i)]);
    }
    return quantise(c, logo, allowed, forced);
}
