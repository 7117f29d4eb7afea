// The 24 song buttons: a raised steel-blue key when the song is not playing, a lit amber key
// pushed in (bevel inverted, label one pixel down and right) while it plays.
#include <algorithm>
#include <cmath>
#include <string>

#include "artwork.h"
#include "effects.h"

namespace {
constexpr int kWidth = 44, kHeight = 32;
constexpr float kRadius = 4;
constexpr int kBevel = 3;

// Distance to the outline of the key, shrunk by inset on all four sides, with negative values
// inside. The corner radius shrinks at half that rate: inset 0 gives a box from 0.5 to 43.5 across
// with radius 4, inset 4 one from 4.5 to 39.5 with radius 2.
float shapeDistance(float x, float y, float inset) {
    return roundRectDistance(x, y, 0.5f + inset, 0.5f + inset, kWidth - 0.5f - inset,
                             kHeight - 0.5f - inset, kRadius - inset * 0.5f);
}

// Paints from the outside in, each layer covering the middle of the one before: the near-black
// body, the bevel ring from inset 1, the face from inset 4, then the label. What stays visible of
// the body is its one-pixel rim.
Canvas drawButton(Typeface* face, const std::string& label, bool pressed, Rgb backdrop) {
    Canvas c = makeCanvas(kWidth, kHeight, backdrop);
    Mask body = makeMask(kWidth, kHeight), inner = makeMask(kWidth, kHeight);
    fillShape(body, [](float x, float y) { return shapeDistance(x, y, 0); });
    fillShape(inner, [](float x, float y) { return shapeDistance(x, y, 1 + kBevel); });
    paintMask(c, body, 0, 0, rgbHex(0x04050A));

    Rgb light = pressed ? rgbHex(0xFFF2C0) : rgbHex(0xB4C8F0);
    Rgb dark = pressed ? rgbHex(0x3A1402) : rgbHex(0x0C1226);
    // The bevel ring faces the light from the top left; pressed, the ring is turned round.
    Mask ring = makeMask(kWidth, kHeight);
    fillShape(ring, [](float x, float y) { return shapeDistance(x, y, 1); });
    // The differences in x and y give the slope of the distance, which points out of the key. On
    // the top edge gx is 0 and gy is -1, so facing is 0.71 and the mix clamps to full light; the
    // bottom edge gets full dark, and the top right corner, where the two cancel, lands halfway.
    paintMaskWith(c, ring, 0, 0, [&](int x, int y) {
        float px = x + 0.5f, py = y + 0.5f;
        float gx = shapeDistance(px + 0.5f, py, 1) - shapeDistance(px - 0.5f, py, 1);
        float gy = shapeDistance(px, py + 0.5f, 1) - shapeDistance(px, py - 0.5f, 1);
        float facing = -(gx + gy) * 0.7071f;
        if (pressed) {
            facing = -facing;
        }
        return mix(dark, light, std::clamp(0.5f + facing * 0.75f, 0.0f, 1.0f));
    });

    Rgb faceTop = pressed ? rgbHex(0xFFE07A) : rgbHex(0x5C74AE);
    Rgb faceFoot = pressed ? rgbHex(0xE2700E) : rgbHex(0x1E2A52);
    paintMaskWith(c, inner, 0, 0, [&](int x, int y) {
        // The gradient spans the face alone: row 4 gives 0 and row 28 would give 1. The clamp
        // covers edge rows that fall outside it.
        float t = (y - 4.0f) / (kHeight - 8.0f);
        Rgb base = mix(faceTop, faceFoot, std::clamp(t, 0.0f, 1.0f));
        if (pressed) {
            // The lamp behind the key: a warm glow from the centre.
            float d = std::hypot((x + 0.5f - kWidth / 2.0f) / 16, (y + 0.5f - kHeight / 2.0f) / 10);
            // The glow is an ellipse that is strongest at the centre, about 0.56, and gone at d
            // 0.7, which is 11.2 pixels sideways and 7 up or down.
            base = mix(base, rgbHex(0xFFF8D8), std::max(0.0f, 0.7f - d) * 0.8f);
        } else if (t < 0.42f) {
            // Gloss on the upper half of the raised key.
            base = mix(base, rgbHex(0xDDE8FF), 0.18f * (1 - t / 0.42f) + 0.08f);
        }
        return base;
    });

    TextStyle style;
    style.capHeight = 11;
    // F10 to F12 have three characters, so they are narrowed and lose their extra spacing to fit
    // the 44-pixel key.
    style.tracking = label.size() > 2 ? 0.0f : 0.6f;
    style.xScale = label.size() > 2 ? 0.84f : 1.0f;
    int baseline = 0;
    std::u32string text(label.begin(), label.end());
    Mask word = renderWord(face, text, style, 1, &baseline);
    int shift = pressed ? 1 : 0;
    int x = (kWidth - word.width) / 2 + shift - 1;
    // The baseline is a row inside the word's mask, so baseline - 11 is where the capitals start.
    // Taking it off puts their top at row 10, or 11 when pressed. The 11 must stay equal to
    // style.capHeight.
    int y = (kHeight - 11) / 2 - (baseline - 11) + shift;
    // The offset copy goes down first, so the label covers all but its lower right fringe.
    if (pressed) {
        paintMask(c, word, x + 1, y + 1, rgbHex(0xFFF4D0), 0.7f);
        paintMask(c, word, x, y, rgbHex(0x401602));
    } else {
        paintMask(c, word, x + 1, y + 1, rgbHex(0x050814), 0.9f);
        paintMask(c, word, x, y, rgbHex(0xF2F6FF));
    }
    return c;
}
} // namespace

// Works in two passes, because the twelve buttons of one state share 32 colours: all must be drawn
// before the colours can be fitted, and the palette must be filled before any is quantised. The
// backdrop entry of main has to be set before the call, as it is painted round the keys.
std::vector<NamedPicture> drawButtons(const Typefaces& faces, ColourTable& main) {
    Rgb backdrop = colourOf(main, kBackdrop);
    std::vector<NamedPicture> out;
    std::vector<Canvas> canvases;
    std::vector<Rgb> upSamples, downSamples;
    for (int key = 1; key <= 12; ++key) {
        for (int pressed = 0; pressed < 2; ++pressed) {
            Canvas c = drawButton(faces.text, "F" + std::to_string(key), pressed == 1, backdrop);
            for (Rgb p : c.pixels) {
                (pressed ? downSamples : upSamples).push_back(p);
            }
            canvases.push_back(std::move(c));
        }
    }
    std::vector<int> up = indexRange(kButtonUpFirst, kButtonUpLast);
    std::vector<int> down = indexRange(kButtonDownFirst, kButtonDownLast);
    std::vector<Rgb> fittedUp = fitColours(upSamples, static_cast<int>(up.size()));
    std::vector<Rgb> fittedDown = fitColours(downSamples, static_cast<int>(down.size()));
    for (std::size_t i = 0; i < up.size(); ++i) {
        setColour(main, up[i], fittedUp[i]);
    }
    for (std::size_t i = 0; i < down.size(); ++i) {
        setColour(main, down[i], fittedDown[i]);
    }
    // Added only after the loops above; any earlier and the backdrop would be counted in the fit
    // and overwritten by a fitted colour.
    up.push_back(kBackdrop);
    down.push_back(kBackdrop);
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        // The first pass stored up before down for each key, so odd positions are pressed: i = 5
        // is F3DN.
        bool pressed = i % 2 == 1;
        int key = static_cast<int>(i / 2) + 1;
        std::vector<int> forced(canvases[i].pixels.size(), -1);
        for (std::size_t k = 0; k < forced.size(); ++k) {
            Rgb p = canvases[i].pixels[k];
            // Pixels that still have the backdrop's colour, such as the corners outside the key,
            // are pinned to its index, so they cannot land on a similar fitted colour. The others
            // keep -1 and are matched by quantise.
            if (std::fabs(p.r - backdrop.r) + std::fabs(p.g - backdrop.g) +
                    std::fabs(p.b - backdrop.b) <
                1) {
                forced[k] = kBackdrop;
            }
        }
        out.push_back({"F" + std::to_string(key) + (pressed ? "DN" : "UP") + ".GFX",
                       quantise(canvases[i], main, pressed ? down : up, forced)});
    }
    return out;
}
