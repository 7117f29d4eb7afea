// Loading the 34 members of start-up from the demo disk's library, and releasing them.
#include "libwriter.h"
#include "res/font.h"
#include "res/image.h"
#include "res/library.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// The order is a contract with loadAllMembers, which picks images by index: 0-23 are the button
// pictures (12 keys, UP then DN for each), 24-27 the four CBW to CCLW pictures, 28-30 KALDORA,
// VORTELIX and FRAME. Moving a name changes which load step it falls into. With two palettes and
// the font, these 31 make up the 34 members.
std::vector<std::string> pictureNames() {
    std::vector<std::string> names;
    for (int key = 1; key <= 12; ++key) {
        for (const char* state : {"UP.GFX", "DN.GFX"}) {
            std::string name = "F";
            name.append(std::to_string(key)).append(state);
            names.push_back(name);
        }
    }
    for (const char* name : {"CBW.GFX", "CCBW.GFX", "CLW.GFX", "CCLW.GFX", "KALDORA.GFX",
                             "VORTELIX.GFX", "FRAME.GFX"}) {
        names.push_back(name);
    }
    return names;
}

// Shaded bands with dithered stretches, so the runs and literals mix as in drawn art.
libwriter::Bytes drawnPixels(std::size_t width, std::size_t height, std::mt19937& random) {
    libwriter::Bytes pixels;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            // Cells of 24 by 16 pixels, one in three of them dithered along each row and column of
            // cells: at y = 0, x = 0-23 is dithered, x = 24-71 is plain and x = 72 starts the next
            // dithered cell.
            bool dithered = (x / 24 + y / 16) % 3 == 0;
            // Eight steps down and four across give bands 16 to 47, and the dither adds at most 2,
            // so the byte can't overflow. For a 100 by 44 picture, x = 50, y = 22 gives 16 + 4 * 4
            // + 2 = 34.
            auto band = static_cast<std::uint8_t>(16 + (y * 8 / height) * 4 + (x * 4 / width));
            pixels.push_back(dithered ? static_cast<std::uint8_t>(band + random() % 3) : band);
        }
    }
    return pixels;
}

// A stand-in for the demo disk with the same members at about the same sizes.
std::string packStandIn() {
    std::mt19937 random(34);
    struct Size {
        std::size_t width, height;
    };
    std::vector<libwriter::Member> members;
    for (const std::string& name : pictureNames()) {
        // FRAME.GFX also starts with F, so the button test has to exclude it for its own size
        // further down to be reached.
        Size size = name.starts_with("F") && name != "FRAME.GFX" ? Size{100, 44}
                    : name == "KALDORA.GFX"                      ? Size{320, 200}
                    : name == "VORTELIX.GFX"                     ? Size{640, 102}
                    : name == "FRAME.GFX"                        ? Size{640, 100}
                                                                 : Size{96, 96};
        members.push_back(
            {name, libwriter::encodePicture(static_cast<std::uint32_t>(size.width),
                                            static_cast<std::uint32_t>(size.height),
                                            drawnPixels(size.width, size.height, random))});
    }
    members.push_back({"MDISK.PAL", libwriter::Bytes(768, 40)});
    members.push_back({"KALDORA.PAL", libwriter::Bytes(768, 80)});
    std::vector<libwriter::Glyph> glyphs;
    for (int code = 32; code < 127; ++code) {
        glyphs.push_back({static_cast<std::uint8_t>(code), 11, 16, drawnPixels(11, 16, random)});
    }
    // Ten codes beyond the 95 printable ASCII ones, 105 glyphs in all.
    for (int code = 0xC8; code <= 0xD1; ++code) {
        glyphs.push_back({static_cast<std::uint8_t>(code), 11, 16, drawnPixels(11, 16, random)});
    }
    members.push_back({"FONT.FNT", libwriter::encodeFont(glyphs)});
    std::string path = (std::filesystem::temp_directory_path() / "vortelix_bench_res.gfx").string();
    libwriter::writeLibrary(path, members);
    return path;
}

void loadAllMembers(benchmark::State& state) {
    std::string path = VORTELIX_DISK_LIBRARY;
    // The two sources differ in content, so the label tells which one a result was measured on.
    if (std::filesystem::exists(path)) {
        state.SetLabel("demo disk");
    } else {
        path = packStandIn();
        state.SetLabel("stand-in (no demo disk built)");
    }
    std::vector<std::string> pictures = pictureNames();
    // Allocated once, outside the timed loop; each pass overwrites every slot.
    std::vector<Image*> images(pictures.size());
    Font font{};
    for (auto _ : state) {
        // Opening and closing the library are inside the loop, so their cost is part of the
        // measured time.
        if (libOpen(path.c_str()) != 1) {
            state.SkipWithError("cannot open the library");
            break;
        }
        // Start-up's order: palette, buttons, font, decorations, logo palette, the rest.
        Palette* mainPalette = loadPalette("MDISK.PAL");
        for (std::size_t i = 0; i < 24; ++i) {
            images[i] = loadImage(pictures[i].c_str());
        }
        int fontLoaded = loadFont("FONT.FNT", &font);
        for (std::size_t i = 24; i < 28; ++i) {
            images[i] = loadImage(pictures[i].c_str());
        }
        Palette* logoPalette = loadPalette("KALDORA.PAL");
        for (std::size_t i = 28; i < pictures.size(); ++i) {
            images[i] = loadImage(pictures[i].c_str());
        }
        bool complete = mainPalette != nullptr && logoPalette != nullptr && fontLoaded == 1;
        // Failures are only gathered here and reported after the library is closed. The release
        // stands apart from the test, so images that did load are still freed when another one
        // failed.
        for (Image* image : images) {
            complete = complete && image != nullptr;
            freeImage(image);
        }
        freePalette(mainPalette);
        freePalette(logoPalette);
        freeFont(&font);
        libClose();
        if (!complete) {
            state.SkipWithError("a member failed to load");
            break;
        }
    }
}

} // namespace

BENCHMARK(loadAllMembers)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
