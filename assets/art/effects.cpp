/*
 * Supplies the light and sparkle that the pictures lay over flat shapes, and picks out colours for
 * palette fitting. The helpers keep no state: bevelLight returns a new mask, paintGlint changes
 * the canvas in place, and samplesUnder only reads.
 */
#include "effects.h"

#include <algorithm>
#include <cmath>

Mask bevelLight(const Mask& shape, int softness) {
    Mask soft = blur(shape, softness);
    Mask light = makeMask(shape.width, shape.height);
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            // Cover grows to the right at a left edge and downwards at a top edge, so both slopes
            // are positive there. A gx of 0.4 alone gives 0.62 after the gain.
            float gx = sample(soft, x + 1, y) - sample(soft, x - 1, y);
            float gy = sample(soft, x, y + 1) - sample(soft, x, y - 1);
            at(light, x, y) = std::clamp((gx + gy) * 0.7071f * 2.2f, -1.0f, 1.0f);
        }
    }
    return light;
}

void paintGlint(Canvas& c, float cx, float cy, float length, Rgb colour) {
    int r = static_cast<int>(std::ceil(length)) + 1;
    for (int y = static_cast<int>(cy) - r; y <= static_cast<int>(cy) + r; ++y) {
        for (int x = static_cast<int>(cx) - r; x <= static_cast<int>(cx) + r; ++x) {
            if (x < 0 || y < 0 || x >= c.width || y >= c.height) {
                continue;
            }
            float dx = std::fabs(x + 0.5f - cx), dy = std::fabs(y + 0.5f - cy);
            float d = std::hypot(dx, dy);
            // Length must be above zero, since it divides here. At length 12 the core fades out at
            // 3.4 pixels and the diagonals at 5.4, while the rays run the full 12.
            float core = std::max(0.0f, 1 - d / (length * 0.28f));
            float rayH = std::max(0.0f, 1 - dx / length) * std::max(0.0f, 1 - dy / 0.9f);
            float rayV = std::max(0.0f, 1 - dy / length) * std::max(0.0f, 1 - dx / 0.9f);
            float diag = std::max(0.0f, 1 - d / (length * 0.45f)) *
                         std::max(0.0f, 1 - std::fabs(dx - dy) / 0.8f) * 0.6f;
            float a = std::min(1.0f, core + rayH + rayV + diag);
            if (a <= 0) {
                continue;
            }
            Rgb& p = at(c, x, y);
            p = clampRgb(add(p, scale(colour, a)));
        }
    }
}

std::vector<Rgb> samplesUnder(const Canvas& c, const Mask& m, float threshold) {
    std::vector<Rgb> out;
    // One index serves both, so mask and canvas must have the same size.
    for (std::size_t i = 0; i < m.cover.size(); ++i) {
        if (m.cover[i] >= threshold) {
            out.push_back(c.pixels[i]);
        }
    }
    return out;
}
