// The readout panel at (4, 375): brushed steel with rivets, the scroll strip as an inset slot
// of colour 1, and a recessed black band behind the readout line.
#include <algorithm>
#include <cmath>

#include "artwork.h"
#include "effects.h"

namespace {
constexpr int kWidth = 632, kHeight = 103;
// Panel coordinates of the strip (screen 30..623 x 395..417) and the readout band.
constexpr int kSlotLeft = kStripLeft - kPanelX, kSlotTop = kStripTop - kPanelY;
constexpr int kSlotRight = 619, kSlotBottom = kSlotTop + kStripRows - 1;
constexpr int kBandLeft = 20, kBandRight = 619;
constexpr int kBandTop = kReadoutY - kPanelY - 2, kBandBottom = kBandTop + 19;
constexpr int kBevel = 3;

float smooth(float t) {
    return t * t * (3 - 2 * t);
}

// Slow noise along a row, for the long streaks of brushed metal.
float streak(int x, int y) {
    int cell = x / 23;
    float t = smooth((x % 23) / 23.0f);
    return hashNoise(cell, y, 7) * (1 - t) + hashNoise(cell + 1, y, 7) * t;
}

// A recessed (inset) or raised frame of kBevel pixels around a rectangle given inclusive.
void bevelFrame(Canvas& c, int x0, int y0, int x1, int y1, bool inset) {
    Rgb dark = rgbHex(0x0E1118), light = rgbHex(0xDCE2EA);
    for (int k = 1; k <= kBevel; ++k) {
        float fade = 1.0f - (k - 1) * 0.28f;
        for (int x = x0 - k; x <= x1 + k; ++x) {
            Rgb& top = at(c, x, y0 - k);
            Rgb& foot = at(c, x, y1 + k);
            top = mix(top, inset ? dark : light, fade * 0.85f);
            foot = mix(foot, inset ? light : dark, fade * 0.75f);
        }
        for (int y = y0 - k + 1; y <= y1 + k - 1; ++y) {
            Rgb& left = at(c, x0 - k, y);
            Rgb& right = at(c, x1 + k, y);
            left = mix(left, inset ? dark : light, fade * 0.8f);
            right = mix(right, inset ? light : dark, fade * 0.7f);
        }
    }
}

void rivet(Canvas& c, float cx, float cy, float r) {
    for (int y = static_cast<int>(cy - r - 2); y <= static_cast<int>(cy + r + 2); ++y) {
        for (int x = static_cast<int>(cx - r - 2); x <= static_cast<int>(cx + r + 2); ++x) {
            float inside = 0, shadow = 0;
            Rgb sum{};
            for (int s = 0; s < 16; ++s) {
                float px = x + (s % 4 + 0.5f) / 4, py = y + (s / 4 + 0.5f) / 4;
                float dx = (px - cx) / r, dy = (py - cy) / r;
                float d = std::hypot(dx, dy);
                if (d < 1) {
                    // A dome lit from the top left.
                    float nz = std::sqrt(1 - d * d);
                    float lit = std::clamp(-0.55f * dx - 0.55f * dy + 0.62f * nz, 0.0f, 1.0f);
                    sum = add(sum, mix(rgbHex(0x2A3038), rgbHex(0xF4F8FF), lit * lit));
                    inside += 1;
                } else if (std::hypot(dx - 0.35f, dy - 0.35f) < 1.15f) {
                    shadow += 1;
                }
            }
            Rgb& p = at(c, x, y);
            p = mix(p, rgbHex(0x0A0C10), shadow / 16 * 0.6f);
            if (inside > 0) {
                p = mix(p, scale(sum, 1 / inside), inside / 16);
            }
        }
    }
}

// A groove across the panel: a dark cut with a light lip below.
void groove(Canvas& c, int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) {
        at(c, x, y) = mix(at(c, x, y), rgbHex(0x12151C), 0.8f);
        at(c, x, y + 1) = mix(at(c, x, y + 1), rgbHex(0xC8D0DA), 0.6f);
    }
}
} // namespace

Picture drawPanel(const Typefaces& faces, ColourTable& main, int* stripRight) {
    Canvas c = makeCanvas(kWidth, kHeight, {});
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            float t = static_cast<float>(y) / (kHeight - 1);
            Rgb base = gradient(
                {{0, rgbHex(0x8A93A2)}, {0.45f, rgbHex(0x6C7484)}, {1, rgbHex(0x4A505E)}}, t);
            // Brushed: long horizontal streaks plus fine grain, a faint sheen across.
            float sheen = 0.10f * std::exp(-std::pow((x - 180.0f + y * 1.6f) / 90.0f, 2.0f)) +
                          0.06f * std::exp(-std::pow((x - 470.0f + y * 1.6f) / 60.0f, 2.0f));
            float n = 0.055f * streak(x, y) + 0.02f * hashNoise(x, y, 3) + sheen;
            at(c, x, y) = clampRgb(scale(base, 1 + n));
        }
    }
    // Outer frame: a dark edge, then a raised bevel.
    for (int x = 0; x < kWidth; ++x) {
        at(c, x, 0) = rgbHex(0x05060A);
        at(c, x, kHeight - 1) = rgbHex(0x05060A);
    }
    for (int y = 0; y < kHeight; ++y) {
        at(c, 0, y) = rgbHex(0x05060A);
        at(c, kWidth - 1, y) = rgbHex(0x05060A);
    }
    bevelFrame(c, 1 + kBevel, 1 + kBevel, kWidth - 2 - kBevel, kHeight - 2 - kBevel, false);

    groove(c, (kSlotBottom + kBandTop) / 2, 10, kWidth - 11);
    bevelFrame(c, kSlotLeft, kSlotTop, kSlotRight, kSlotBottom, true);
    bevelFrame(c, kBandLeft, kBandTop, kBandRight, kBandBottom, true);

    // Engraved maker's plate along the foot.
    TextStyle plateStyle;
    plateStyle.capHeight = 7;
    plateStyle.tracking = 2.2f;
    int baseline = 0;
    Mask plate = renderWord(faces.text, U"KALDORA  \u00B7  VORTELIX  \u00B7  MUSIC DISK",
                            plateStyle, 2, &baseline);
    int plateX = (kWidth - plate.width) / 2;
    // Capitals centred in the steel between the band's bevel and the frame's.
    int footTop = kBandBottom + kBevel + 1, footBottom = kHeight - 2 - kBevel;
    int plateY = (footTop + footBottom - 7) / 2 - (baseline - 7);
    paintMask(c, plate, plateX + 1, plateY + 1, rgbHex(0xD0D8E2), 0.55f);
    paintMask(c, plate, plateX, plateY, rgbHex(0x1A1D26), 0.9f);
    for (int side = 0; side < 2; ++side) {
        int x0 = side == 0 ? 40 : plateX + plate.width + 8;
        int x1 = side == 0 ? plateX - 8 : kWidth - 41;
        groove(c, plateY + baseline - 4, x0, x1);
    }

    for (float x : {12.0f, kWidth - 13.0f}) {
        rivet(c, x, 10.5f, 3.4f);
        rivet(c, x, kHeight - 12.0f, 3.4f);
    }
    for (float x : {kWidth * 0.25f, kWidth * 0.5f, kWidth * 0.75f}) {
        rivet(c, x, 9.5f, 2.6f);
    }

    // The slot and the band are exact: colour 1 behind the typed text, 0 behind the readouts.
    std::vector<int> forced(c.pixels.size(), -1);
    for (int y = kSlotTop; y <= kSlotBottom; ++y) {
        for (int x = kSlotLeft; x <= kSlotRight; ++x) {
            forced[static_cast<std::size_t>(y) * kWidth + x] = kStripColour;
        }
    }
    for (int y = kBandTop; y <= kBandBottom; ++y) {
        for (int x = kBandLeft; x <= kBandRight; ++x) {
            forced[static_cast<std::size_t>(y) * kWidth + x] = kBlack;
        }
    }
    std::vector<Rgb> samples;
    for (std::size_t i = 0; i < c.pixels.size(); ++i) {
        if (forced[i] < 0) {
            samples.push_back(c.pixels[i]);
        }
    }

    // The least coloured entries are the greys 2..15; the rest go to the panel's own range.
    std::vector<int> allowed = indexRange(kSteelFirst, kSteelLast);
    std::vector<int> own = indexRange(kPanelFirst, kPanelLast);
    std::vector<Rgb> fitted = fitColours(samples, static_cast<int>(allowed.size() + own.size()));
    std::vector<std::size_t> order(fitted.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    auto chroma = [&](std::size_t i) {
        Rgb f = fitted[i];
        return std::max({f.r, f.g, f.b}) - std::min({f.r, f.g, f.b});
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return chroma(a) < chroma(b); });
    std::vector<Rgb> greys, rest;
    for (std::size_t k = 0; k < order.size(); ++k) {
        (k < allowed.size() ? greys : rest).push_back(fitted[order[k]]);
    }
    auto luma = [](Rgb a, Rgb b) { return a.r + a.g + a.b < b.r + b.g + b.b; };
    std::sort(greys.begin(), greys.end(), luma);
    std::sort(rest.begin(), rest.end(), luma);
    for (std::size_t i = 0; i < greys.size(); ++i) {
        setColour(main, allowed[i], greys[i]);
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        setColour(main, own[i], rest[i]);
    }
    allowed.insert(allowed.end(), own.begin(), own.end());
    if (stripRight != nullptr) {
        *stripRight = kPanelX + kSlotRight;
    }
    return quantise(c, main, allowed, forced);
}
