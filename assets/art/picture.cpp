/*
 * Reduces floating-point RGB drawings to 8-bit palette indices and saves the results. fitColours
 * boils samples down to a few representative colours, which a caller stores through setColour;
 * quantise then reads the table back through colourOf and gives pixels the closest of the
 * permitted entries. The table must therefore be filled before quantise runs, and the same table
 * must go to the writers, since a picture holds bare indices.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "files/output_file.h"
#include "files/png_file.h"

// index must lie in 0..255; entry 255 fills bytes 765 to 767, the end of the table. Clamping comes
// before rounding so that 270 becomes 255 rather than wrapping to 14 in the cast.
void setColour(ColourTable& table, int index, Rgb colour) {
    Rgb c = clampRgb(colour);
    table.rgb[index * 3] = static_cast<std::uint8_t>(std::lround(c.r));
    table.rgb[index * 3 + 1] = static_cast<std::uint8_t>(std::lround(c.g));
    table.rgb[index * 3 + 2] = static_cast<std::uint8_t>(std::lround(c.b));
}

Rgb colourOf(const ColourTable& table, int index) {
    return {static_cast<float>(table.rgb[index * 3]), static_cast<float>(table.rgb[index * 3 + 1]),
            static_cast<float>(table.rgb[index * 3 + 2])};
}

// Weighted so that green differences count most, as the eye sees them.
static float distance2(Rgb a, Rgb b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    // Left squared, since ranking colours needs no root. A gap of 10 gives 52 in green, 30 in red
    // and 18 in blue.
    return 0.30f * dr * dr + 0.52f * dg * dg + 0.18f * db * db;
}

std::vector<Rgb> fitColours(const std::vector<Rgb>& samples, int count) {
    // Histogram of distinct colours keeps the iterations cheap.
    std::map<std::uint32_t, float> histogram;
    for (Rgb s : samples) {
        Rgb c = clampRgb(s);
        std::uint32_t key = static_cast<std::uint32_t>(std::lround(c.r)) << 16 |
                            static_cast<std::uint32_t>(std::lround(c.g)) << 8 |
                            static_cast<std::uint32_t>(std::lround(c.b));
        histogram[key] += 1;
    }
    std::vector<Rgb> colours;
    std::vector<float> weights;
    for (auto [key, weight] : histogram) {
        colours.push_back(rgbHex(key));
        weights.push_back(weight);
    }
    std::vector<Rgb> centres;
    if (colours.empty()) {
        return std::vector<Rgb>(static_cast<std::size_t>(count), Rgb{});
    }
    // With no more distinct colours than slots nothing needs fitting. The last colour is repeated
    // to make up count, and the result stays in key order, by red, then green, then blue.
    if (static_cast<int>(colours.size()) <= count) {
        centres = colours;
        while (static_cast<int>(centres.size()) < count) {
            centres.push_back(centres.back());
        }
        return centres;
    }
    // Seeding: the most common colour, then each time the colour worst served (distance
    // squared times its weight), so rare but distinct highlights get their own entry.
    std::size_t first = static_cast<std::size_t>(std::max_element(weights.begin(), weights.end()) -
                                                 weights.begin());
    centres.push_back(colours[first]);
    std::vector<float> nearest(colours.size(), std::numeric_limits<float>::max());
    while (static_cast<int>(centres.size()) < count) {
        std::size_t pick = 0;
        float best = -1;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            // Earlier centres are already folded into nearest, so comparing with the newest is
            // enough. A chosen colour scores 0 from then on, so it is not picked twice.
            nearest[i] = std::min(nearest[i], distance2(colours[i], centres.back()));
            // The root tempers the count: 100 pixels weigh ten times as much as one, not a
            // hundred.
            float score = nearest[i] * std::sqrt(weights[i]);
            if (score > best) {
                best = score;
                pick = i;
            }
        }
        centres.push_back(colours[pick]);
    }
    std::vector<int> owner(colours.size(), 0);
    for (int iteration = 0; iteration < 16; ++iteration) {
        std::vector<Rgb> sum(centres.size());
        std::vector<float> total(centres.size(), 0);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            float best = std::numeric_limits<float>::max();
            for (std::size_t k = 0; k < centres.size(); ++k) {
                float d = distance2(colours[i], centres[k]);
                if (d < best) {
                    best = d;
                    owner[i] = static_cast<int>(k);
                }
            }
            sum[owner[i]] = add(sum[owner[i]], scale(colours[i], weights[i]));
            total[owner[i]] += weights[i];
        }
        for (std::size_t k = 0; k < centres.size(); ++k) {
            // A centre that won no colours stays put, which avoids dividing by zero. Otherwise it
            // moves to the weighted mean: red 10 on three pixels and 50 on one give 80 / 4 = 20.
            if (total[k] > 0) {
                centres[k] = scale(sum[k], 1 / total[k]);
            }
        }
    }
    // Dark to light, so the ranges read as ramps in a palette viewer.
    std::sort(centres.begin(), centres.end(), [](Rgb a, Rgb b) {
        return a.r * 0.3f + a.g * 0.59f + a.b * 0.11f < b.r * 0.3f + b.g * 0.59f + b.b * 0.11f;
    });
    return centres;
}

// allowed must not be empty, and forced is either empty or holds an entry per canvas pixel. A
// forced index need not be in allowed. On equal distance the index earlier in allowed wins,
// because the comparison is strict.
Picture quantise(const Canvas& canvas, const ColourTable& table, const std::vector<int>& allowed,
                 const std::vector<int>& forced) {
    Picture p{canvas.width, canvas.height,
              std::vector<std::uint8_t>(static_cast<std::size_t>(canvas.width) * canvas.height)};
    for (std::size_t i = 0; i < p.index.size(); ++i) {
        if (!forced.empty() && forced[i] >= 0) {
            p.index[i] = static_cast<std::uint8_t>(forced[i]);
            continue;
        }
        Rgb c = clampRgb(canvas.pixels[i]);
        float best = std::numeric_limits<float>::max();
        int pick = allowed.front();
        for (int index : allowed) {
            float d = distance2(c, colourOf(table, index));
            if (d < best) {
                best = d;
                pick = index;
            }
        }
        p.index[i] = static_cast<std::uint8_t>(pick);
    }
    return p;
}

// Both ends count: 2 to 5 gives four indices, and first above last gives none.
std::vector<int> indexRange(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) {
        out.push_back(i);
    }
    return out;
}

void writeIndexedPng(const std::string& path, const Picture& picture, const ColourTable& table) {
    const PngPicture png{static_cast<std::uint32_t>(picture.width),
                         static_cast<std::uint32_t>(picture.height), PngColours::Indexed,
                         picture.index.data(), table.rgb};
    if (const OutputResult written = writePngFile(path, png); !written) {
        throw std::runtime_error("cannot write " + path + ": " + written.reason);
    }
}

void writeTable(const std::string& path, const ColourTable& table) {
    // sizeof yields 768 because rgb is an array member; with a pointer it would give the pointer's
    // size.
    if (const OutputResult written = writeOutputFile(path, table.rgb, sizeof table.rgb); !written) {
        throw std::runtime_error("cannot write " + path + ": " + written.reason);
    }
}
