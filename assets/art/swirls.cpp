// The four decorations: spiral sparks in ice white and pale blue, scattered over the backdrop
// and drawn keyed on colour 16, so every pixel outside the spark is exactly 16.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string>

#include "artwork.h"
#include "effects.h"

namespace {
struct SwirlShape {
    int size; // picture is size x size
    int arms;
    float turn;     // radians an arm turns from the centre to its tip
    float maxWidth; // stroke width at the centre
};

Mask scaled(const Mask& m, float k) {
    Mask out = m;
    for (float& v : out.cover) {
        v *= k;
    }
    return out;
}

// A place on an arm in pixels, with t running from 0 at the centre to 1 at the tip. Width and
// colour both follow from t.
struct Point {
    float x, y, t;
};

Canvas drawSwirl(const SwirlShape& s, bool clockwise, Rgb backdrop, Mask* covered) {
    float centre = s.size / 2.0f, reach = s.size / 2.0f - 1.2f;
    // Each arm as a polyline from the centre outwards.
    std::vector<std::vector<Point>> arms;
    for (int a = 0; a < s.arms; ++a) {
        std::vector<Point> arm;
        for (int i = 0; i <= 48; ++i) {
            float t = i / 48.0f;
            float angle = a * 2 * std::numbers::pi_v<float> / s.arms + t * s.turn;
            if (!clockwise) {
                angle = std::numbers::pi_v<float> - angle;
            }
            float r = reach * std::pow(t, 0.85f);
            arm.push_back({centre + r * std::cos(angle), centre + r * std::sin(angle), t});
        }
        arms.push_back(std::move(arm));
    }
    auto width = [&](float t) { return s.maxWidth * std::pow(1 - t, 0.8f) + 0.35f; };
    Mask shape = makeMask(s.size, s.size);
    Canvas ink = makeCanvas(s.size, s.size, {});
    const std::vector<Stop> ice = {{0.0f, rgbHex(0xFFFFFF)},
                                   {0.35f, rgbHex(0xE4F2FF)},
                                   {0.7f, rgbHex(0x9CC8FF)},
                                   {1.0f, rgbHex(0x5C88E8)}};
    for (int y = 0; y < s.size; ++y) {
        for (int x = 0; x < s.size; ++x) {
            float inside = 0;
            Rgb sum{};
            for (int k = 0; k < 16; ++k) {
                float px = x + (k % 4 + 0.5f) / 4, py = y + (k / 4 + 0.5f) / 4;
                float bestT = -1;
                for (const auto& arm : arms) {
                    for (std::size_t i = 1; i < arm.size(); ++i) {
                        Point p0 = arm[i - 1], p1 = arm[i];
                        float vx = p1.x - p0.x, vy = p1.y - p0.y;
                        float len2 = vx * vx + vy * vy;
                        float u = len2 > 0 ? ((px - p0.x) * vx + (py - p0.y) * vy) / len2 : 0;
                        u = std::clamp(u, 0.0f, 1.0f);
                        float t = p0.t + (p1.t - p0.t) * u;
                        float d = std::hypot(px - p0.x - u * vx, py - p0.y - u * vy);
                        if (d < width(t) / 2 && (bestT < 0 || t < bestT)) {
                            bestT = t;
                        }
                    }
                }
                if (bestT >= 0) {
                    inside += 1;
                    sum = add(sum, gradient(ice, bestT));
                }
            }
            at(shape, x, y) = inside / 16;
            if (inside > 0) {
                at(ink, x, y) = scale(sum, 1 / inside);
            }
        }
    }
    Canvas c = makeCanvas(s.size, s.size, backdrop);
    Mask halo = blur(shape, s.size > 16 ? 3 : 2);
    paintMask(c, halo, 0, 0, rgbHex(0x4A64C8), 0.55f);
    paintMaskWith(c, shape, 0, 0, [&](int x, int y) { return at(ink, x, y); });
    paintGlint(c, centre, centre, s.size > 16 ? 4.2f : 2.8f, rgbHex(0xFFFFFF));
    *covered = maxOf(shape, scaled(halo, 0.55f));
    return c;
}
} // namespace

namespace {
// A cover this strong becomes a swirl colour; weaker is the backdrop.
constexpr float kInkCover = 0.1f;
// How far right or down a swirl may sit inside its picture.
constexpr int kMaxShift = 48;

// A swirl drawn at one size and where it sits inside its picture.
struct PlacedSwirl {
    Canvas canvas;
    Mask covered;
    int dx = 0, dy = 0;
};

// True when the swirl's ink, dx and dy into its picture, lands clear at every place.
bool fitsEverywhere(const Mask& covered, int dx, int dy, const std::vector<DecorationPlace>& places,
                    const std::vector<ScreenBox>& keepClear) {
    for (const DecorationPlace& place : places) {
        if (place.x + dx + covered.width > kScreenWidth ||
            place.y + dy + covered.height > kScreenHeight) {
            return false;
        }
        for (int y = 0; y < covered.height; ++y) {
            for (int x = 0; x < covered.width; ++x) {
                if (covered.cover[static_cast<std::size_t>(y) * covered.width + x] < kInkCover) {
                    continue;
                }
                if (boxAt(place.x + dx + x, place.y + dy + y, keepClear) != nullptr) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The largest size of the swirl, from its own down to three fifths of it, that some shift
// inside the picture keeps clear everywhere; of those shifts the shortest.
PlacedSwirl placeSwirl(const SwirlShape& shape, bool clockwise, Rgb backdrop,
                       const OrnamentPlaces& where, const std::vector<ScreenBox>& keepClear) {
    for (int size = shape.size; size * 5 >= shape.size * 3; --size) {
        const float k = static_cast<float>(size) / shape.size;
        const SwirlShape scaledShape{size, shape.arms, shape.turn, shape.maxWidth * k};
        PlacedSwirl placed;
        placed.canvas = drawSwirl(scaledShape, clockwise, backdrop, &placed.covered);
        int best = -1;
        for (int dy = 0; dy <= kMaxShift; ++dy) {
            for (int dx = 0; dx <= kMaxShift; ++dx) {
                const int distance = dx * dx + dy * dy;
                if ((best < 0 || distance < best) &&
                    fitsEverywhere(placed.covered, dx, dy, where.places, keepClear)) {
                    best = distance;
                    placed.dx = dx;
                    placed.dy = dy;
                }
            }
        }
        if (best >= 0) {
            return placed;
        }
    }
    throw std::runtime_error(std::string("no room for ") + where.member +
                             " clear of the titles, buttons and panel at all its places");
}
} // namespace

std::vector<NamedPicture> drawSwirls(ColourTable& main, const std::vector<ScreenBox>& keepClear) {
    Rgb backdrop = colourOf(main, kBackdrop);
    // Sized for the gaps between the song titles where the program scatters them.
    const SwirlShape big{21, 4, 2.3f, 2.8f}, little{13, 3, 2.0f, 2.2f};
    struct Item {
        const char* name;
        const SwirlShape* shape;
        bool clockwise;
    };
    const Item items[] = {{"CBW.GFX", &big, true},
                          {"CCBW.GFX", &big, false},
                          {"CLW.GFX", &little, true},
                          {"CCLW.GFX", &little, false}};
    const std::vector<OrnamentPlaces> places = ornamentPlaces();
    std::vector<PlacedSwirl> swirls;
    std::vector<Rgb> samples;
    for (const Item& item : items) {
        const auto where = std::find_if(places.begin(), places.end(), [&](const OrnamentPlaces& p) {
            return std::string(p.member) == item.name;
        });
        if (where == places.end()) {
            throw std::runtime_error(std::string("no places for ") + item.name);
        }
        swirls.push_back(placeSwirl(*item.shape, item.clockwise, backdrop, *where, keepClear));
        const PlacedSwirl& swirl = swirls.back();
        std::printf("%s: a %d px swirl, %d right and %d down in its picture\n", item.name,
                    swirl.canvas.width, swirl.dx, swirl.dy);
        for (std::size_t i = 0; i < swirl.covered.cover.size(); ++i) {
            if (swirl.covered.cover[i] >= kInkCover) {
                samples.push_back(swirl.canvas.pixels[i]);
            }
        }
    }
    std::vector<int> allowed = indexRange(kSwirlFirst, kSwirlLast);
    std::vector<Rgb> fitted = fitColours(samples, static_cast<int>(allowed.size()));
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        setColour(main, allowed[i], fitted[i]);
    }
    std::vector<NamedPicture> out;
    for (std::size_t k = 0; k < swirls.size(); ++k) {
        const PlacedSwirl& swirl = swirls[k];
        std::vector<int> forced(swirl.canvas.pixels.size(), -1);
        for (std::size_t i = 0; i < forced.size(); ++i) {
            if (swirl.covered.cover[i] < kInkCover) {
                forced[i] = kBackdrop;
            }
        }
        const Picture drawn = quantise(swirl.canvas, main, allowed, forced);
        // The shift is backdrop, which the program's keyed drawing leaves untouched.
        Picture picture{drawn.width + swirl.dx, drawn.height + swirl.dy, {}};
        picture.index.assign(static_cast<std::size_t>(picture.width) * picture.height, kBackdrop);
        for (int y = 0; y < drawn.height; ++y) {
            for (int x = 0; x < drawn.width; ++x) {
                at(picture, x + swirl.dx, y + swirl.dy) =
                    drawn.index[static_cast<std::size_t>(y) * drawn.width + x];
            }
        }
        out.push_back({items[k].name, std::move(picture)});
    }
    return out;
}
