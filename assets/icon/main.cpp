// vortelix-disk-icon: the program's icon from the disk's own title, the chrome "V" on the
// backdrop, as hicolor PNGs of every size a desktop asks for, and the window's icon.
//   vortelix-disk-icon TITLE.GFX.png MDISK.PAL OUT_DIR WINDOW_ICON_HEADER
// writes OUT_DIR/NxN/apps/vortelix.png for N in 16, 22, 24, 32, 48, 64, 128, 256, and the
// 64x64 one's pixels as a C++ header the real host builds in.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "files/png_file.h"
#include "png_io.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The window's icon: big enough for a task switcher, small enough to build in.
constexpr int kWindowIconSize = 64;
constexpr int kPaletteBytes = 768;
// firstLetter counts every other index as ink and fills the margin with this one.
constexpr int kBackdropIndex = 16;

struct Rgba {
    // Channels run from 0 to 1 and colour is not multiplied by alpha, so roundCorners can change a
    // alone.
    double r = 0, g = 0, b = 0, a = 0;
};

struct Canvas {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    // Rows lie one after another and coordinates are not checked, so callers must keep them
    // inside.
    Rgba& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

std::vector<unsigned char> readPalette(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    // A file that cannot be opened reads as zero bytes and ends here too. The size is 256 colours
    // of three bytes.
    if (bytes.size() != kPaletteBytes) {
        throw std::runtime_error(path + ": not a 768-byte palette");
    }
    return bytes;
}

// The square around the title's first letter, the rest backdrop. The letters' shadows join
// them, so the letter ends at the thinnest column between half and one and a half of the
// picture's height past its first column.
Canvas firstLetter(const libwriter::Picture& title, const std::vector<unsigned char>& palette) {
    const auto inkInColumn = [&](int x) {
        int ink = 0;
        for (int y = 0; y < title.height; ++y) {
            ink += title.pixels[static_cast<std::size_t>(y * title.width + x)] != kBackdropIndex;
        }
        return ink;
    };
    int left = 0;
    while (left < title.width && inkInColumn(left) == 0) {
        ++left;
    }
    // Without this, a title with no ink would go on to give an icon of plain backdrop.
    if (left == title.width) {
        throw std::runtime_error("the title is all backdrop");
    }
    // right is exclusive. For a title 80 high whose ink starts at column 12, the search covers
    // columns 52 to 131, or stops at the picture's edge.
    int right = std::min<int>(title.width, left + title.height / 2);
    for (int x = right; x < std::min<int>(title.width, left + title.height * 3 / 2); ++x) {
        // Strictly fewer, so the leftmost of equally thin columns wins.
        if (inkInColumn(x) < inkInColumn(right)) {
            right = x;
        }
    }
    // At least the picture's height, so a narrow letter is not cut at top or bottom: a letter 70
    // wide in 80 rows gives a side of 80 + 20 = 100.
    const int letter = std::max(right - left, static_cast<int>(title.height));
    const int side = letter + letter / 4; // a margin of backdrop all round
    // Centres the letter; both origins may be negative. A side of 100 over 80 rows puts y0 at -10,
    // leaving ten rows of margin above and below.
    const int x0 = (left + right) / 2 - side / 2;
    const int y0 = (title.height - side) / 2;
    Canvas square{side, side, std::vector<Rgba>(static_cast<std::size_t>(side * side))};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int sx = x0 + x, sy = y0 + y;
            // Keeps the next letter out where the margin reaches over it, and keeps the lookup
            // within the picture.
            const bool inside = sx >= left && sx < right && sy >= 0 && sy < title.height;
            const unsigned index =
                inside ? title.pixels[static_cast<std::size_t>(sy * title.width + sx)]
                       : kBackdropIndex;
            square.at(x, y) = {palette[index * 3] / 255.0, palette[index * 3 + 1] / 255.0,
                               palette[index * 3 + 2] / 255.0, 1.0};
        }
    }
    return square;
}

// Area-weighted resampling: each target pixel is the mean of the source area it covers, so the
// small sizes keep the letter's shape and the large ones stay smooth.
Canvas resample(const Canvas& source, int size) {
    Canvas out{size, size, std::vector<Rgba>(static_cast<std::size_t>(size * size))};
    // Source pixels per target pixel, taken from the width for both axes because the source is
    // square: 100 to 16 is 6.25, 100 to 128 is 0.78.
    const double scale = static_cast<double>(source.width) / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Upscaling samples bilinearly; downscaling averages the covered source pixels.
            Rgba sum;
            double weight = 0;
            const double fx0 = x * scale, fx1 = (x + 1) * scale;
            const double fy0 = y * scale, fy1 = (y + 1) * scale;
            if (scale < 1) {
                // The halves convert between pixel edges and pixel centres. Going from 100 to 128,
                // the first column falls at -0.11 and is clamped to 0, which repeats the border
                // pixel.
                const double cx = std::clamp((x + 0.5) * scale - 0.5, 0.0, source.width - 1.0);
                const double cy = std::clamp((y + 0.5) * scale - 0.5, 0.0, source.height - 1.0);
                const int ix = static_cast<int>(cx), iy = static_cast<int>(cy);
                // In the last column the right-hand neighbour is the pixel itself.
                const int jx = std::min(ix + 1, source.width - 1);
                const int jy = std::min(iy + 1, source.height - 1);
                const double tx = cx - ix, ty = cy - iy;
                for (const auto& [px, py, w] :
                     {std::tuple{ix, iy, (1 - tx) * (1 - ty)}, std::tuple{jx, iy, tx * (1 - ty)},
                      std::tuple{ix, jy, (1 - tx) * ty}, std::tuple{jx, jy, tx * ty}}) {
                    const Rgba& p = source.at(px, py);
                    sum.r += p.r * w, sum.g += p.g * w, sum.b += p.b * w, sum.a += p.a * w;
                    weight += w;
                }
            } else {
                // Partly covered rows count at both ends; the height test stops a rounding excess
                // in fy1 from reading past the last row.
                for (int sy = static_cast<int>(fy0); sy < std::ceil(fy1) && sy < source.height;
                     ++sy) {
                    for (int sx = static_cast<int>(fx0); sx < std::ceil(fx1) && sx < source.width;
                         ++sx) {
                        // The area both pixels share. At scale 6.25, target column 1 spans 6.25 to
                        // 12.5, so source column 6 counts 0.75, columns 7 to 11 count 1 and column
                        // 12 counts 0.5.
                        const double w =
                            (std::min<double>(sx + 1, fx1) - std::max<double>(sx, fx0)) *
                            (std::min<double>(sy + 1, fy1) - std::max<double>(sy, fy0));
                        const Rgba& p = source.at(sx, sy);
                        sum.r += p.r * w, sum.g += p.g * w, sum.b += p.b * w, sum.a += p.a * w;
                        weight += w;
                    }
                }
            }
            // Dividing by the weights actually gathered keeps the mean right when the size tests
            // drop a sliver at the edge.
            out.at(x, y) = {sum.r / weight, sum.g / weight, sum.b / weight, sum.a / weight};
        }
    }
    return out;
}

// Rounded corners, a radius of an eighth of the side, their edge covered in quarter pixels.
void roundCorners(Canvas& icon) {
    const double radius = icon.width / 8.0;
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            int covered = 0;
            for (int sub = 0; sub < 16; ++sub) {
                // Sixteen sample points, at 0.125, 0.375, 0.625 and 0.875 of the pixel on each
                // axis.
                const double px = x + (sub % 4 + 0.5) / 4, py = y + (sub / 4 + 0.5) / 4;
                // The nearest point of a rectangle one radius in from the edges. Outside the
                // corner squares a sample is at most one radius from it and counts as covered. In
                // a 16-pixel icon the radius is 2, and the corner pixel keeps 6 of its 16 samples,
                // an alpha of 0.375.
                const double cx = std::clamp(px, radius, icon.width - radius);
                const double cy = std::clamp(py, radius, icon.height - radius);
                covered += std::hypot(px - cx, py - cy) <= radius ? 1 : 0;
            }
            icon.at(x, y).a *= covered / 16.0;
        }
    }
}

unsigned char toByte(double v) {
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

void writeRgbaPng(const std::filesystem::path& path, const Canvas& icon) {
    std::filesystem::create_directories(path.parent_path());
    std::vector<unsigned char> pixels(static_cast<std::size_t>(icon.width) * icon.height * 4);
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            const Rgba& p = icon.at(x, y);
            unsigned char* out = &pixels[(static_cast<std::size_t>(y) * icon.width + x) * 4];
            out[0] = toByte(p.r), out[1] = toByte(p.g), out[2] = toByte(p.b), out[3] = toByte(p.a);
        }
    }
    const PngPicture png{static_cast<std::uint32_t>(icon.width),
                         static_cast<std::uint32_t>(icon.height), PngColours::Rgba, pixels.data()};
    if (const OutputResult written = writePngFile(path.string(), png); !written) {
        throw std::runtime_error(path.string() + ": cannot write: " + written.reason);
    }
}

// The same pixels as the PNG of that size, red, green, blue and alpha row by row.
void writeIconHeader(const std::filesystem::path& path, const Canvas& icon) {
    std::ostringstream out;
    out << "// The window's icon, the " << icon.width << "x" << icon.height
        << " hicolor icon's pixels: drawn by vortelix-disk-icon.\n"
        << "#pragma once\n#include <cstdint>\n\n"
        << "constexpr int kWindowIconSize = " << icon.width << ";\n"
        << "constexpr std::uint8_t kWindowIconRgba[] = {";
    for (int y = 0; y < icon.height; ++y) {
        out << "\n   ";
        for (int x = 0; x < icon.width; ++x) {
            const Rgba& p = icon.at(x, y);
            for (const double v : {p.r, p.g, p.b, p.a}) {
                out << ' ' << static_cast<int>(toByte(v)) << ',';
            }
        }
    }
    out << "\n};\n";
    // Whole or not at all, so a failed build never leaves a cut header that looks up to date.
    const std::string text = out.str();
    if (const OutputResult written = writeOutputFile(path.string(), text.data(), text.size());
        !written) {
        throw std::runtime_error(path.string() + ": cannot write: " + written.reason);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr
            << "usage: vortelix-disk-icon TITLE.GFX.png MDISK.PAL OUT_DIR WINDOW_ICON_HEADER\n";
        return 2;
    }
    try {
        const Canvas letter = firstLetter(libwriter::readIndexedPng(argv[1]), readPalette(argv[2]));
        for (const int size : kSizes) {
            Canvas icon = resample(letter, size);
            roundCorners(icon);
            const std::string folder = std::to_string(size) + "x" + std::to_string(size);
            writeRgbaPng(std::filesystem::path(argv[3]) / folder / "apps" / "vortelix.png", icon);
            if (size == kWindowIconSize) {
                writeIconHeader(argv[4], icon);
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "vortelix-disk-icon: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
