#pragma once
// Full-quality drawing surfaces for the disk's artwork: RGB canvases and coverage masks in
// floating point, drawn first and quantised to palette indices afterwards.
#include <cstdint>
#include <vector>

struct Rgb {
    float r = 0, g = 0, b = 0;
};

Rgb rgbHex(std::uint32_t hex);
Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb a, float k);
Rgb add(Rgb a, Rgb b);
Rgb clampRgb(Rgb a);

struct Canvas {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
};

// Coverage 0..1 per pixel.
struct Mask {
    int width = 0, height = 0;
    std::vector<float> cover;
};

Canvas makeCanvas(int width, int height, Rgb fill);
Mask makeMask(int width, int height);

inline Rgb& at(Canvas& c, int x, int y) {
    return c.pixels[static_cast<std::size_t>(y) * c.width + x];
}
inline float& at(Mask& m, int x, int y) {
    return m.cover[static_cast<std::size_t>(y) * m.width + x];
}
// Out-of-range reads give 0, so filters need no edge cases.
float sample(const Mask& m, int x, int y);

// Colour stops along 0..1.
struct Stop {
    float at;
    Rgb colour;
};
Rgb gradient(const std::vector<Stop>& stops, float t);

// Paints colour over the canvas where the mask covers, offset by (dx, dy).
void paintMask(Canvas& c, const Mask& m, int dx, int dy, Rgb colour, float opacity = 1);
// Paints per-pixel colours over the canvas where the mask covers.
template <typename ColourAt>
void paintMaskWith(Canvas& c, const Mask& m, int dx, int dy, ColourAt colourAt) {
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            float a = m.cover[static_cast<std::size_t>(y) * m.width + x];
            int cx = x + dx, cy = y + dy;
            if (a <= 0 || cx < 0 || cy < 0 || cx >= c.width || cy >= c.height) {
                continue;
            }
            Rgb& p = at(c, cx, cy);
            p = mix(p, colourAt(x, y), a > 1 ? 1 : a);
        }
    }
}

// Separable box blur applied three times, close to a Gaussian of the given radius.
Mask blur(const Mask& m, int radius);
// Grows the covered area by radius pixels (a round structuring element).
Mask dilate(const Mask& m, float radius);
Mask shifted(const Mask& m, int dx, int dy);
// A width x height mask holding m with its top-left corner at (dx, dy), cut at the edges.
Mask placed(const Mask& m, int width, int height, int dx, int dy);
// a minus b, clamped.
Mask subtract(const Mask& a, const Mask& b);
Mask maxOf(const Mask& a, const Mask& b);

// Coverage of a shape given by a signed distance (negative inside), with 4x4 supersampling.
template <typename Distance> void fillShape(Mask& m, Distance distance) {
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    if (distance(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) < 0) {
                        ++inside;
                    }
                }
            }
            float a = inside / 16.0f;
            float& p = at(m, x, y);
            if (a > p) {
                p = a;
            }
        }
    }
}

// Signed distance to a rounded rectangle [x0,x1) x [y0,y1) with corner radius r.
float roundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float r);

// Deterministic noise in -1..1 for brushed-metal streaks and grain.
float hashNoise(int x, int y, int seed);
