/*
 * Draws in floating point, keeping colour canvases and coverage masks as separate surfaces. The
 * mask operations return new masks and leave their inputs untouched, so they can be chained before
 * paintMask blends a colour into a canvas through the result. The filters read through sample,
 * whose zero beyond the edge replaces border handling. Colour arithmetic may leave 0..255 until
 * clampRgb brings it back.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

Rgb rgbHex(std::uint32_t hex) {
    // Red sits in the high byte: 0xFFD54A gives 255, 213, 74, and bits above the low 24 are
    // dropped.
    return {static_cast<float>(hex >> 16 & 0xFF), static_cast<float>(hex >> 8 & 0xFF),
            static_cast<float>(hex & 0xFF)};
}
Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
Rgb add(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb clampRgb(Rgb a) {
    return {std::clamp(a.r, 0.0f, 255.0f), std::clamp(a.g, 0.0f, 255.0f),
            std::clamp(a.b, 0.0f, 255.0f)};
}

Canvas makeCanvas(int width, int height, Rgb fill) {
    return {width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height, fill)};
}
Mask makeMask(int width, int height) {
    return {width, height, std::vector<float>(static_cast<std::size_t>(width) * height, 0.0f)};
}

float sample(const Mask& m, int x, int y) {
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) {
        return 0;
    }
    return m.cover[static_cast<std::size_t>(y) * m.width + x];
}

// stops must be non-empty and ascend by position; t beyond either end takes the end colour. With
// stops at 0 and 0.45, t = 0.225 mixes them half and half.
Rgb gradient(const std::vector<Stop>& stops, float t) {
    if (t <= stops.front().at) {
        return stops.front().colour;
    }
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            float span = stops[i].at - stops[i - 1].at;
            return mix(stops[i - 1].colour, stops[i].colour,
                       span > 0 ? (t - stops[i - 1].at) / span : 1);
        }
    }
    return stops.back().colour;
}

void paintMask(Canvas& c, const Mask& m, int dx, int dy, Rgb colour, float opacity) {
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            // Cover is capped before opacity applies, so a mask value of 2 at opacity 0.5 paints
            // half, not full.
            float a = std::min(1.0f, m.cover[static_cast<std::size_t>(y) * m.width + x]) * opacity;
            int cx = x + dx, cy = y + dy;
            if (a <= 0 || cx < 0 || cy < 0 || cx >= c.width || cy >= c.height) {
                continue;
            }
            Rgb& p = at(c, cx, cy);
            p = mix(p, colour, a);
        }
    }
}

static Mask boxPass(const Mask& m, int radius, bool horizontal) {
    Mask out = makeMask(m.width, m.height);
    // The divisor stays the full window even where that hangs over the edge, so coverage fades
    // towards the border. Radius 1 averages three pixels.
    float norm = 1.0f / (2 * radius + 1);
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                sum += horizontal ? sample(m, x + k, y) : sample(m, x, y + k);
            }
            at(out, x, y) = sum * norm;
        }
    }
    return out;
}

Mask blur(const Mask& m, int radius) {
    if (radius <= 0) {
        return m;
    }
    // Integer halving makes radii 1 to 3 all use a box radius of 1, so three passes reach 3 pixels
    // out; radius 6 uses 3 and reaches 9.
    int r = std::max(1, radius / 2);
    Mask out = m;
    for (int pass = 0; pass < 3; ++pass) {
        out = boxPass(boxPass(out, r, true), r, false);
    }
    return out;
}

Mask dilate(const Mask& m, float radius) {
    Mask out = makeMask(m.width, m.height);
    int r = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            float best = 0;
            for (int ky = -r; ky <= r; ++ky) {
                for (int kx = -r; kx <= r; ++kx) {
                    float d = std::sqrt(static_cast<float>(kx * kx + ky * ky));
                    // The half pixel softens the rim: at radius 2 a neighbour 1.41 away counts in
                    // full, one 2 away by half.
                    float weight = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
                    best = std::max(best, sample(m, x + kx, y + ky) * weight);
                }
            }
            at(out, x, y) = best;
        }
    }
    return out;
}

Mask shifted(const Mask& m, int dx, int dy) {
    return placed(m, m.width, m.height, dx, dy);
}

Mask placed(const Mask& m, int width, int height, int dx, int dy) {
    Mask out = makeMask(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            at(out, x, y) = sample(m, x - dx, y - dy);
        }
    }
    return out;
}

// Both masks must have the same size, as pixels are paired by their position in the arrays.
Mask subtract(const Mask& a, const Mask& b) {
    Mask out = a;
    for (std::size_t i = 0; i < out.cover.size(); ++i) {
        out.cover[i] = std::clamp(a.cover[i] - b.cover[i], 0.0f, 1.0f);
    }
    return out;
}

Mask maxOf(const Mask& a, const Mask& b) {
    Mask out = a;
    for (std::size_t i = 0; i < out.cover.size(); ++i) {
        out.cover[i] = std::max(a.cover[i], b.cover[i]);
    }
    return out;
}

// Measures the distance to a core shrunk by r, then takes r off, which rounds the corners. For a
// square from 0 to 10 with r = 2, the centre gives -5 and the corner point 0.83, just outside. r
// must not exceed half the shorter side.
float roundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float r) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float hashNoise(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 16 bits, 0..65535, map to -1..1; the shift above folds the high half into them
    // first.
    return (h & 0xFFFF) / 32767.5f - 1.0f;
}
