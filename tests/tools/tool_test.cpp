// vortelix-lib run as a process: pack, list, extract, the round trip, and its refusals.
#include "libwriter.h"
#include "png_io.h"
#include "support/fixture_disk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vortelix_version.h"

namespace fs = std::filesystem;
using libwriter::Bytes;

namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as empty text, so the result does not tell a missing file
// from an empty one.
std::string slurp(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Bytes bytesOf(const fs::path& path) {
    std::string text = slurp(path);
    return Bytes(text.begin(), text.end());
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a folder of its own, root, and runs the tool in a shell with its output caught
// in files there. Paths for the command line come from at(), paths for the test's own checks from
// root directly.
class ToolTest : public testing::Test {
  protected:
    void SetUp() override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("tool_") + test->test_suite_name() + "_" + test->name();
        for (char& c : name) {
            // Parameterised tests have '/' in their names, as in Options/RoundTripTest, which
            // would otherwise make nested folders.
            c = c == '/' ? '_' : c;
        }
        // The process id keeps runs of other build trees on this machine out of the folder.
        root = fs::path(testing::TempDir()) / (name + "_" + std::to_string(getpid()));
        // A process id can come round again, so a folder left by an earlier failed run is emptied
        // first.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        // After a failure the folder stays for a look at what the tool wrote.
        if (!HasFailure()) {
            fs::remove_all(root);
        }
    }
    ToolRun run(const std::string& arguments) {
        // The arguments are shell text: paths in them need the quotes that at() adds, and an empty
        // string runs the tool with no arguments. Each call overwrites the stdout and stderr files
        // of the one before.
        std::string command = std::string("'") + VORTELIX_LIB_TOOL_PATH + "' " + arguments + " >'" +
                              (root / "stdout").string() + "' 2>'" + (root / "stderr").string() +
                              "'";
        int status = std::system(command.c_str());
        // The shell passes on the tool's exit code; -1 means that the shell itself did not exit
        // normally. The output is copied into the result, so later runs do not change it.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(root / "stdout"),
                slurp(root / "stderr")};
    }
    std::string at(const std::string& relative) const {
        // The single quotes keep spaces in the temporary path from splitting the argument.
        return "'" + (root / relative).string() + "'";
    }

    // A source folder with every kind of source: pictures (one with runs of 0xFF, one a single
    // pixel), a palette, a font folder and a raw file.
    fs::path makeSource(const std::string& name = "src") {
        // The contents below are relied on by other tests: the pixel values, the palette formula
        // and the file names all return in their expectations.
        fs::path src = root / name;
        fs::create_directories(src / "FONT.FNT");
        Bytes palette(768);
        for (std::size_t i = 0; i < palette.size(); ++i) {
            // The bytes wrap at 256. Entry i is therefore (15i, 15i + 5, 15i + 10) modulo 256, the
            // formula that mainColour repeats; entry 1 is 15, 20, 25.
            palette[i] = static_cast<std::uint8_t>(i * 5);
        }
        writeBytes(src / "MDISK.PAL", palette);
        libwriter::Picture title{40, 30, {}};
        for (int i = 0; i < 40 * 30; ++i) {
            // Each row starts with 20 pixels of 0xFF and goes on with values from 0 to 6. Pixel 0
            // is 0xFF and pixel 25 is 25 % 7 = 4.
            title.pixels.push_back(i % 40 < 20 ? 0xFF : static_cast<std::uint8_t>(i % 7));
        }
        libwriter::writeIndexedPng((src / "VORTELIX.GFX.png").string(), title, palette);
        // The lower-case name checks that pack stores names in upper case. Its one pixel has index
        // 16, which the palette test below looks up.
        libwriter::writeIndexedPng((src / "f1up.gfx.png").string(), {1, 1, {16}}, palette);
        // A glyph's file name is its character code in hex, so this one is code 0x41 and the next
        // 0xC8.
        libwriter::writeIndexedPng((src / "FONT.FNT" / "41.png").string(),
                                   {3, 2, {0, 80, 0, 81, 82, 83}}, palette);
        libwriter::writeIndexedPng((src / "FONT.FNT" / "C8.png").string(), {1, 4, {1, 2, 3, 4}},
                                   palette);
        writeBytes(src / "NOTES.TXT", {'h', 'i'});
        return src;
    }

    fs::path root;
};

TEST_F(ToolTest, PackListsMembersInNameOrderWithUpperCaseNames) {
    makeSource();
    ToolRun pack = run("pack " + at("src") + " " + at("a.gfx"));
    ASSERT_EQ(pack.status, 0) << pack.err;
    ToolRun list = run("list " + at("a.gfx"));
    ASSERT_EQ(list.status, 0) << list.err;
    libwriter::Library library = libwriter::readLibrary((root / "a.gfx").string());
    std::vector<std::string> names;
    for (const libwriter::Entry& entry : library.entries) {
        names.push_back(entry.name);
        // The name column is 12 wide, so F1UP.GFX must be followed by four spaces. The subtraction
        // relies on no stored name being longer than that.
        EXPECT_NE(list.out.find(entry.name + std::string(12 - entry.name.size(), ' ')),
                  std::string::npos);
        // The spaces around the offset, and the line end after the size, keep a number from
        // matching inside a longer one.
        EXPECT_NE(list.out.find(" " + std::to_string(entry.offset) + " "), std::string::npos)
            << list.out;
        EXPECT_NE(list.out.find(" " + std::to_string(entry.size) + "\n"), std::string::npos)
            << list.out;
    }
    // Sorted by stored name, with ".png" dropped from the pictures, and the font folder counted as
    // one member. F1UP.GFX comes first although its source name is in lower case.
    EXPECT_EQ(names, (std::vector<std::string>{"F1UP.GFX", "FONT.FNT", "MDISK.PAL", "NOTES.TXT",
                                               "VORTELIX.GFX"}));
    libwriter::Picture title = libwriter::decodePicture(
        libwriter::memberBytes(library, *libwriter::findEntry(library, "VORTELIX.GFX")));
    EXPECT_EQ(title.width, 40);
    EXPECT_EQ(title.pixels[0], 0xFF);
    EXPECT_EQ(title.pixels[25], 25 % 7);
    std::vector<libwriter::Glyph> glyphs = libwriter::decodeFont(
        libwriter::memberBytes(library, *libwriter::findEntry(library, "FONT.FNT")));
    // An ASSERT, because glyphs[1] is read next and must exist.
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[1].code, 0xC8);
    EXPECT_EQ(glyphs[1].height, 4);
}

// One way to extract before packing again. An '@' in options stands for the test's folder.
struct RoundTrip {
    const char* what;
    const char* options;
};

// GoogleTest finds this by its signature and prints the case's name in failure messages instead of
// its raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* out) {
    *out << c.what;
}

// ToolTest supplies the folder and the runner, WithParamInterface the case.
class RoundTripTest : public ToolTest, public testing::WithParamInterface<RoundTrip> {};

TEST_P(RoundTripTest, ExtractThenPackGivesTheSameLibrary) {
    makeSource();
    ToolRun first = run("pack " + at("src") + " " + at("a.gfx"));
    ASSERT_EQ(first.status, 0);
    std::string options = GetParam().options;
    if (options.find('@') != std::string::npos) {
        // Just the first '@' is filled in, which is enough for the options listed below.
        options.replace(options.find('@'), 1, root.string());
    }
    ToolRun extract = run("extract " + at("a.gfx") + " " + at("out") + " " + options);
    ASSERT_EQ(extract.status, 0) << extract.err;
    // Extract leaves both forms of a picture, the PNG and the raw member. The second pack then
    // finds two sources for one member, which must agree.
    EXPECT_TRUE(fs::is_regular_file(root / "out" / "VORTELIX.GFX.png"));
    EXPECT_TRUE(fs::is_regular_file(root / "out" / "VORTELIX.GFX"));
    ToolRun pack = run("pack " + at("out") + " " + at("b.gfx"));
    ASSERT_EQ(pack.status, 0) << pack.err;
    // Only the note on the members a partial library lacks, the same as for the source.
    EXPECT_EQ(pack.err, first.err) << "the raw files agree with their decoded sources";
    // Equality of the whole files covers the member order, the directory and the picture coding as
    // well as the contents.
    EXPECT_EQ(bytesOf(root / "a.gfx"), bytesOf(root / "b.gfx"));
}

// The last argument names each test after its case; GoogleTest allows only letters, digits and
// underscores there, so what must keep to those.
INSTANTIATE_TEST_SUITE_P(Options, RoundTripTest,
                         testing::Values(RoundTrip{"raw_font", ""},
                                         RoundTrip{"glyph_folder", "--glyphs"},
                                         RoundTrip{"palette_file", "--palette @/src/MDISK.PAL"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ToolTest, PaletteOptionMustBe768Bytes) {
    makeSource();
    ASSERT_EQ(run("pack " + at("src") + " " + at("a.gfx")).status, 0);
    // /dev/null opens without trouble but reads as 0 bytes, so the length check is what must fail
    // here.
    ToolRun extract = run("extract " + at("a.gfx") + " " + at("out") + " --palette /dev/null");
    EXPECT_NE(extract.status, 0);
    EXPECT_NE(extract.err.find("768"), std::string::npos) << extract.err;
    // The palette has to be checked before the output folder is made.
    EXPECT_FALSE(fs::exists(root / "out")) << "nothing written";
}

TEST_F(ToolTest, PicturesAreShownThroughTheChosenPalette) {
    makeSource();
    ASSERT_EQ(run("pack " + at("src") + " " + at("a.gfx")).status, 0);
    Bytes palette(768, 0);
    // Every colour is black except entry 16, whose red byte is at 16 * 3 = 48. F1UP.GFX is a
    // single pixel of index 16, so it must come out as 200, 0, 0; a view through the packed
    // palette would give another colour.
    palette[16 * 3] = 200;
    writeBytes(root / "view.pal", palette);
    ASSERT_EQ(
        run("extract " + at("a.gfx") + " " + at("out") + " --palette " + at("view.pal")).status, 0);
    png_image image{};
    // libpng's simplified API wants a zeroed structure with the version filled in before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, (root / "out" / "F1UP.GFX.png").c_str()), 0);
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer from it: 1 x 1 pixel
    // of 3 bytes here.
    image.format = PNG_FORMAT_RGB;
    Bytes rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    EXPECT_EQ(rgb, (Bytes{200, 0, 0}));
}

// An indexed PNG with exactly these palette entries (3 bytes each), as a paint program leaves
// one that keeps only the colours a picture uses, in an order of its own.
void writePngWithPalette(const fs::path& path, const libwriter::Picture& picture,
                         const Bytes& entries) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    // The number of entries follows from the bytes given, 3 for each: the six bytes of a
    // two-colour palette give 2. Every pixel must be below that number.
    image.colormap_entries = static_cast<png_uint_32>(entries.size() / 3);
    // A failed ASSERT leaves this function, not the calling test, which goes on with the failure
    // recorded.
    ASSERT_NE(
        png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, entries.data()),
        0)
        << image.message;
}

// The colour of entry i of the source's main palette (i * 5 in every byte: all 256 differ).
Bytes mainColour(int index) {
    // The cast wraps as makeSource's palette does: index 7 gives 105, 110, 115, and index 18 gives
    // 270 - 256 = 14, then 19 and 24. No two entries are alike because 15 is odd, so a colour
    // points back to one index.
    return {static_cast<std::uint8_t>(index * 15), static_cast<std::uint8_t>(index * 15 + 5),
            static_cast<std::uint8_t>(index * 15 + 10)};
}

Bytes logoPalette() {
    Bytes palette(768);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Successive bytes fall by 7, where the main palette's rise by 5, so no colour is in both
        // palettes. That is what lets the tests tell which palette a picture was matched against.
        // Entry 0 is 255, 248, 241.
        palette[i] = static_cast<std::uint8_t>(255 - i * 7);
    }
    return palette;
}

// The logo, shown with its own palette: a picture that is no other's colours.
const libwriter::Picture kLogo{4, 2, {9, 9, 3, 200, 0, 1, 2, 3}};

// A change to the source that keeps every visible colour while renumbering the palette.
struct Reordered {
    const char* what;
    // Rewrites one source PNG so that it shows the same colours through a palette of another
    // order; the library packed from it must be the one packed before.
    void (*rewrite)(const fs::path& src);
};

void PrintTo(const Reordered& c, std::ostream* out) {
    *out << c.what;
}

class ReorderedPaletteTest : public ToolTest, public testing::WithParamInterface<Reordered> {};

TEST_P(ReorderedPaletteTest, PacksTheColoursNotTheIndices) {
    fs::path src = makeSource();
    // The logo is added on top of makeSource's files, with its own palette beside it, for every
    // case and not just the one named after it.
    writeBytes(src / "KALDORA.PAL", logoPalette());
    libwriter::writeIndexedPng((src / "KALDORA.GFX.png").string(), kLogo, logoPalette());
    ToolRun first = run("pack " + at("src") + " " + at("a.gfx"));
    ASSERT_EQ(first.status, 0) << first.err;
    GetParam().rewrite(src);
    ToolRun again = run("pack " + at("src") + " " + at("b.gfx"));
    ASSERT_EQ(again.status, 0) << again.err;
    // The warnings must match as well, so the renumbered picture may not cause a message of its
    // own.
    EXPECT_EQ(again.err, first.err);
    // Identical bytes show that the indices were worked out again from the colours; a copy of the
    // PNG's own indices would differ.
    EXPECT_EQ(bytesOf(root / "b.gfx"), bytesOf(root / "a.gfx"));
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, ReorderedPaletteTest,
    testing::Values(
        // All 256 entries, back to front.
        Reordered{"reversed",
                  [](const fs::path& src) {
                      Bytes palette;
                      // Going down from 255 puts main colour 255 in entry 0 and main colour 0 in
                      // entry 255.
                      for (int i = 255; i >= 0; --i) {
                          Bytes colour = mainColour(i);
                          palette.insert(palette.end(), colour.begin(), colour.end());
                      }
                      libwriter::Picture title =
                          libwriter::readIndexedPng((src / "VORTELIX.GFX.png").string());
                      for (std::uint8_t& pixel : title.pixels) {
                          // Each pixel follows its colour to the new place: 0xFF becomes 0, and 6
                          // becomes 249.
                          pixel = static_cast<std::uint8_t>(255 - pixel);
                      }
                      libwriter::writeIndexedPng((src / "VORTELIX.GFX.png").string(), title,
                                                 palette);
                  }},
        // Only the colours used, in the order they first appear; 0xFF is one of them.
        Reordered{"only_the_colours_used",
                  [](const fs::path& src) {
                      libwriter::Picture title =
                          libwriter::readIndexedPng((src / "VORTELIX.GFX.png").string());
                      std::vector<std::uint8_t> order;
                      Bytes palette;
                      // Pixels are renumbered by first appearance: 0xFF comes first and becomes 0,
                      // then column 20 has 20 % 7 = 6, which becomes 1, and column 21 has 0, which
                      // becomes 2. The palette ends up with 8 entries, for 0xFF and the values 0
                      // to 6.
                      for (std::uint8_t& pixel : title.pixels) {
                          auto at = std::find(order.begin(), order.end(), pixel);
                          if (at == order.end()) {
                              order.push_back(pixel);
                              Bytes colour = mainColour(pixel);
                              palette.insert(palette.end(), colour.begin(), colour.end());
                              // push_back may move the vector's storage, so the iterator is taken
                              // afresh.
                              at = order.end() - 1;
                          }
                          pixel = static_cast<std::uint8_t>(at - order.begin());
                      }
                      writePngWithPalette(src / "VORTELIX.GFX.png", title, palette);
                  }},
        // The logo's colours are placed in the logo's palette, not the main one.
        Reordered{"logo",
                  [](const fs::path& src) {
                      const Bytes own = logoPalette();
                      libwriter::Picture logo = kLogo;
                      Bytes palette;
                      // Every pixel gets an entry of its own, even when the colour is there
                      // already: the two leading 9s become entries 0 and 1 of the same colour.
                      // Pack must map both back to 9.
                      for (std::uint8_t& pixel : logo.pixels) {
                          palette.insert(palette.end(), own.begin() + 3 * pixel,
                                         own.begin() + 3 * pixel + 3);
                          // The entry just added is the last one: after the first pixel the
                          // palette has 3 bytes, and 3 / 3 - 1 = 0.
                          pixel = static_cast<std::uint8_t>(palette.size() / 3 - 1);
                      }
                      writePngWithPalette(src / "KALDORA.GFX.png", logo, palette);
                  }},
        // A glyph is shown with the main palette too.
        Reordered{"glyph",
                  [](const fs::path& src) {
                      Bytes palette;
                      // The glyph was stored as 0, 80, 0, 81, 82, 83. With the colours listed in
                      // this order 0 is at 4, 80 at 3, 81 at 2, 82 at 1 and 83 at 0, which gives
                      // the pixels 4, 3, 4, 2, 1, 0 below.
                      for (int index : {83, 82, 81, 80, 0}) {
                          Bytes colour = mainColour(index);
                          palette.insert(palette.end(), colour.begin(), colour.end());
                      }
                      writePngWithPalette(src / "FONT.FNT" / "41.png", {3, 2, {4, 3, 4, 2, 1, 0}},
                                          palette);
                  }}),
    [](const auto& info) { return std::string(info.param.what); });

// A source picture with a colour that its palette does not hold, and the message that must name
// it.
struct ForeignColour {
    const char* what;
    const char* file;
    libwriter::Picture picture;
    Bytes palette;
    const char* message; // after the file's path
};

void PrintTo(const ForeignColour& c, std::ostream* out) {
    *out << c.what;
}

class ForeignColourTest : public ToolTest, public testing::WithParamInterface<ForeignColour> {};

TEST_P(ForeignColourTest, IsRefusedAndNothingWritten) {
    fs::path src = makeSource();
    writeBytes(src / "KALDORA.PAL", logoPalette());
    // A good pack comes first, so that there is a library for the refused one to leave untouched.
    ASSERT_EQ(run("pack " + at("src") + " " + at("a.gfx")).status, 0);
    const Bytes before = bytesOf(root / "a.gfx");
    const ForeignColour& c = GetParam();
    // The bad picture replaces or joins the good sources; everything else in the folder stays
    // valid, so the refusal can have no other cause.
    writePngWithPalette(src / c.file, c.picture, c.palette);
    ToolRun pack = run("pack " + at("src") + " " + at("a.gfx"));
    EXPECT_EQ(pack.status, 1);
    // The whole of stderr is compared, so one message and nothing else may appear, with the path
    // as it was given on the command line.
    EXPECT_EQ(pack.err, "vortelix-lib: " + (src / c.file).string() + ": " + c.message + "\n");
    EXPECT_EQ(bytesOf(root / "a.gfx"), before);
    // The second target does not exist yet: a refusal must not leave a new file behind either.
    ToolRun fresh = run("pack " + at("src") + " " + at("new.gfx"));
    EXPECT_EQ(fresh.status, 1);
    EXPECT_FALSE(fs::exists(root / "new.gfx"));
}

// Positions in the messages are column, then row, from 0: the sixth pixel of a picture 3 wide is
// at (2, 1). The colour is written in hex, so 10, 11, 12 becomes #0a0b0c. In the logo case 15, 20,
// 25 is entry 1 of the main palette and would pass if the logo were checked against that one.
INSTANTIATE_TEST_SUITE_P(
    Colours, ForeignColourTest,
    testing::Values(
        // Entry 1 holds the main palette's colour 7, entry 0 one it lacks, first used at (2, 1).
        ForeignColour{"picture",
                      "VORTELIX.GFX.png",
                      {3, 2, {1, 1, 1, 1, 1, 0}},
                      {10, 11, 12, 105, 110, 115},
                      "colour #0a0b0c at (2, 1) is not in the palette it is shown with"},
        // The main palette's colour is not the logo's.
        ForeignColour{"logo_in_the_main_palette",
                      "KALDORA.GFX.png",
                      {2, 1, {0, 0}},
                      {15, 20, 25},
                      "colour #0f1419 at (0, 0) is not in the palette it is shown with"},
        ForeignColour{"glyph",
                      "FONT.FNT/41.png",
                      {3, 2, {0, 0, 0, 0, 0, 1}},
                      {0, 5, 10, 1, 2, 3},
                      "colour #010203 at (2, 1) is not in the palette it is shown with"}),
    [](const auto& info) { return std::string(info.param.what); });

// Extract shows each picture as the program does: the logo through its own palette.
TEST_F(ToolTest, TheLogoIsShownThroughItsOwnPalette) {
    fs::path src = makeSource();
    writeBytes(src / "KALDORA.PAL", logoPalette());
    libwriter::writeIndexedPng((src / "KALDORA.GFX.png").string(), kLogo, logoPalette());
    ASSERT_EQ(run("pack " + at("src") + " " + at("a.gfx")).status, 0);
    ASSERT_EQ(run("extract " + at("a.gfx") + " " + at("out")).status, 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, (root / "out" / "KALDORA.GFX.png").c_str()),
              0);
    image.format = PNG_FORMAT_RGB;
    Bytes rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    const Bytes own = logoPalette();
    Bytes expected;
    // The expected colours are looked up by hand from the logo's palette, three bytes for each
    // index: index 9 starts at byte 27.
    for (std::uint8_t pixel : kLogo.pixels) {
        expected.insert(expected.end(), own.begin() + 3 * pixel, own.begin() + 3 * pixel + 3);
    }
    EXPECT_EQ(rgb, expected);
    // Packing the extracted folder again must find the same palette for the logo, or its colours
    // would be refused or get other indices.
    ASSERT_EQ(run("pack " + at("out") + " " + at("b.gfx")).status, 0);
    EXPECT_EQ(bytesOf(root / "b.gfx"), bytesOf(root / "a.gfx"));
}

TEST_F(ToolTest, DecodedSourceWinsOverADifferingRawFile) {
    fs::path src = makeSource();
    // A raw picture of width 1 and height 1, each stored low byte first in two bytes, and the
    // single pixel 5. It is valid in itself, so the choice between it and the PNG is what gets
    // tested.
    writeBytes(src / "VORTELIX.GFX", {1, 0, 1, 0, 5});
    ToolRun pack = run("pack " + at("src") + " " + at("a.gfx"));
    ASSERT_EQ(pack.status, 0) << pack.err;
    // The disagreement is a warning, not an error: pack ends with 0 but names the PNG.
    EXPECT_NE(pack.err.find("VORTELIX.GFX.png"), std::string::npos) << pack.err;
    libwriter::Library library = libwriter::readLibrary((root / "a.gfx").string());
    // Width 40 is the PNG's; the raw file would have given 1.
    EXPECT_EQ(libwriter::decodePicture(
                  libwriter::memberBytes(library, *libwriter::findEntry(library, "VORTELIX.GFX")))
                  .width,
              40);
}

// A true-colour PNG of 2 x 1 pixels. It is a well-formed file, but without a palette it has no
// indices to pack.
void writeRgbPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGB;
    Bytes rgb = {1, 2, 3, 4, 5, 6};
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr), 0);
}

// A source that pack must turn down. make adds or spoils files in a folder that packed well
// before.
struct BadSource {
    const char* what;
    void (*make)(const fs::path& src);
    const char* message; // a part of the error
};

void PrintTo(const BadSource& c, std::ostream* out) {
    *out << c.what;
}

class BadSourceTest : public ToolTest, public testing::WithParamInterface<BadSource> {};

TEST_P(BadSourceTest, IsRefusedAndTheOldLibraryKept) {
    fs::path src = makeSource();
    ASSERT_EQ(run("pack " + at("src") + " " + at("a.gfx")).status, 0);
    Bytes before = bytesOf(root / "a.gfx");
    GetParam().make(src);
    ToolRun pack = run("pack " + at("src") + " " + at("a.gfx"));
    EXPECT_EQ(pack.status, 1) << GetParam().what;
    // A part of the message is enough, which leaves the paths and the rest of the wording free.
    EXPECT_NE(pack.err.find(GetParam().message), std::string::npos) << pack.err;
    EXPECT_EQ(bytesOf(root / "a.gfx"), before);
    // The refused pack must not leave an unfinished file beside the library.
    EXPECT_FALSE(fs::exists(root / "a.gfx.part"));
}

// A palette of the right length for pictures whose colours do not matter to the case.
const libwriter::Bytes kGrey(768, 128);

// Each case breaks one rule of the source folder. THIRTEEN.CHRS has 13 characters, one too many.
// 4a.png is turned down while C8.png packs, so glyph codes need upper-case digits. Palettes one
// byte short and one byte long test both sides of 768. notes.txt meets the NOTES.TXT of
// makeSource, since both give the same upper-case member name; this needs a file system that tells
// the two apart.
INSTANTIATE_TEST_SUITE_P(
    Sources, BadSourceTest,
    testing::Values(
        BadSource{"rgb_png", [](const fs::path& s) { writeRgbPng(s / "RGB.GFX.png"); },
                  "palette-indexed"},
        BadSource{"too_many_pixels",
                  [](const fs::path& s) {
                      // 256 x 256 is 65536 pixels, over the limit of 65531 named in the message.
                      libwriter::writeIndexedPng((s / "BIG.GFX.png").string(),
                                                 {256, 256, Bytes(65536, 1)}, kGrey);
                  },
                  "65531"},
        BadSource{"wide_glyph",
                  [](const fs::path& s) {
                      // The width of 256 is one more than a glyph may have, while the height of 1
                      // is allowed.
                      libwriter::writeIndexedPng((s / "FONT.FNT" / "42.png").string(),
                                                 {256, 1, Bytes(256, 1)}, kGrey);
                  },
                  "255x255"},
        BadSource{"glyph_rgb", [](const fs::path& s) { writeRgbPng(s / "FONT.FNT" / "43.png"); },
                  "palette-indexed"},
        BadSource{"glyph_name",
                  [](const fs::path& s) { writeBytes(s / "FONT.FNT" / "4a.png", {}); },
                  "hex digits"},
        BadSource{"short_palette",
                  [](const fs::path& s) { writeBytes(s / "LOGO.PAL", Bytes(767, 0)); }, "768"},
        BadSource{"long_palette",
                  [](const fs::path& s) { writeBytes(s / "LOGO.PAL", Bytes(769, 0)); }, "768"},
        BadSource{"long_name", [](const fs::path& s) { writeBytes(s / "THIRTEEN.CHRS", {}); },
                  "12 characters"},
        BadSource{
            "long_picture_name",
            [](const fs::path& s) {
                // The length is counted without ".png": LONGNAMES.GFX has 13 characters, one over
                // the limit.
                libwriter::writeIndexedPng((s / "LONGNAMES.GFX.png").string(), {1, 1, {0}}, kGrey);
            },
            "12 characters"},
        BadSource{"same_name_ignoring_case",
                  [](const fs::path& s) { writeBytes(s / "notes.txt", {}); }, "both make"},
        BadSource{"not_a_png",
                  [](const fs::path& s) {
                      writeBytes(s / "BAD.GFX.png", {1, 2, 3});
                  },
                  "not a PNG"},
        BadSource{"cut_png",
                  [](const fs::path& s) {
                      // The first half of a good PNG still begins like one, so the damage shows
                      // while it is being read. The message has to name the file.
                      Bytes png = bytesOf(s / "VORTELIX.GFX.png");
                      png.resize(png.size() / 2);
                      writeBytes(s / "VORTELIX.GFX.png", png);
                  },
                  "VORTELIX.GFX.png"},
        BadSource{"raw_picture_too_big",
                  [](const fs::path& s) {
                      // Width and height are both 256, low byte first, so the size is refused from
                      // these four bytes alone.
                      writeBytes(s / "RAW.GFX", {0, 1, 0, 1});
                  },
                  "65531"},
        BadSource{"raw_font_cut",
                  [](const fs::path& s) {
                      writeBytes(s / "RAW.FNT", {'N', 'F', 'N', 'T', 1});
                  },
                  "RAW.FNT"}),
    [](const auto& info) { return std::string(info.param.what); });

// A command line that must fail, with its exit status: in the cases below 2 means that the line
// itself was wrong, 1 that the work could not be done.
struct BadCall {
    const char* what;
    const char* arguments; // "@" stands for the test's folder
    int status;
    const char* message;
};

void PrintTo(const BadCall& c, std::ostream* out) {
    *out << c.what;
}

class BadCallTest : public ToolTest, public testing::WithParamInterface<BadCall> {};

TEST_P(BadCallTest, FailsWithAClearMessage) {
    makeSource();
    ASSERT_EQ(run("pack " + at("src") + " " + at("a.gfx")).status, 0);
    // Files for the cases that need them: eight bytes that are no library, and a folder that is
    // not empty.
    writeBytes(root / "notlib", {1, 2, 3, 4, 5, 6, 7, 8});
    fs::create_directories(root / "full");
    writeBytes(root / "full" / "x", {});
    std::string arguments = GetParam().arguments;
    // Every '@' is replaced, since a case may name several paths. They go in without quotes,
    // unlike those from at().
    for (std::size_t at = arguments.find('@'); at != std::string::npos; at = arguments.find('@')) {
        arguments.replace(at, 1, root.string());
    }
    ToolRun call = run(arguments);
    EXPECT_EQ(call.status, GetParam().status) << call.err;
    EXPECT_NE(call.err.find(GetParam().message), std::string::npos) << call.err;
}

// Options are tried before the command, after it, with a value they do not take and without the
// value they need. An option of another command counts as unknown: --glyphs belongs to extract,
// not to pack. The last cases have a correct command line but a missing, unsuitable or unwritable
// path.
INSTANTIATE_TEST_SUITE_P(
    Calls, BadCallTest,
    testing::Values(BadCall{"no_arguments", "", 2, "usage:"},
                    BadCall{"unknown_command", "shrink @/a.gfx", 2, "usage:"},
                    BadCall{"list_two", "list @/a.gfx @/a.gfx", 2, "usage:"},
                    BadCall{"unknown_option", "extract @/a.gfx @/out --fast", 2, "--fast"},
                    BadCall{"unknown_option_before_the_command", "--fast list @/a.gfx", 2,
                            "unknown option --fast"},
                    BadCall{"list_unknown_short_option", "list -q @/a.gfx", 2, "unknown option -q"},
                    BadCall{"palette_without_file", "extract @/a.gfx @/out --palette", 2,
                            "--palette needs a file"},
                    BadCall{"pack_option_of_extract", "pack --glyphs @/src @/b.gfx", 2,
                            "unknown option --glyphs"},
                    BadCall{"help_with_a_value", "--help=x", 2, "--help takes no argument"},
                    BadCall{"version_with_a_value", "--version= list @/a.gfx", 2,
                            "--version takes no argument"},
                    BadCall{"glyphs_with_a_value", "extract --glyphs=1 @/a.gfx @/out", 2,
                            "--glyphs takes no argument"},
                    BadCall{"unknown_option_with_a_value", "extract --fast=1 @/a.gfx @/out", 2,
                            "unknown option --fast=1"},
                    BadCall{"list_missing", "list @/missing", 1, "cannot open"},
                    BadCall{"list_not_a_library", "list @/notlib", 1, "not a resource library"},
                    BadCall{"extract_into_full", "extract @/a.gfx @/full", 1, "new or empty"},
                    BadCall{"extract_missing_palette", "extract @/a.gfx @/out --palette @/none.pal",
                            1, "cannot open"},
                    BadCall{"pack_missing_folder", "pack @/none @/b.gfx", 1,
                            "cannot read the folder"},
                    BadCall{"pack_unwritable", "pack @/src @/none/b.gfx", 1, "cannot write"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ToolTest, HelpAndVersionGoToStandardOutput) {
    // An empty out stands for the usage text, which is checked by its beginning and one line. The
    // last case has more words after --version, and they must be ignored.
    const struct {
        const char* arguments;
        std::string out; // all of stdout, or "" for the usage
    } cases[] = {{"--help", ""},
                 {"-h", ""},
                 {"help", ""},
                 {"--version", "vortelix-lib " VORTELIX_VERSION "\n"},
                 {"--version list nothing", "vortelix-lib " VORTELIX_VERSION "\n"}};
    for (const auto& c : cases) {
        ToolRun call = run(c.arguments);
        EXPECT_EQ(call.status, 0) << c.arguments;
        // Help that was asked for is a result, not an error, so nothing may go to stderr.
        EXPECT_EQ(call.err, "") << c.arguments;
        if (c.out.empty()) {
            EXPECT_TRUE(call.out.starts_with("usage: vortelix-lib")) << call.out;
            EXPECT_NE(call.out.find("pack DIR LIB"), std::string::npos);
        } else {
            EXPECT_EQ(call.out, c.out);
        }
    }
}

TEST_F(ToolTest, WhatCannotReachStandardOutputFails) {
    makeSource();
    ASSERT_EQ(run("pack " + at("src") + " " + at("a.gfx")).status, 0);
    // Each way to produce plain output is tried, because each has to notice that its text was
    // lost.
    for (const std::string arguments : {"--help", "-h", "help", "--version", "list @/a.gfx"}) {
        std::string call = arguments;
        if (call.find('@') != std::string::npos) {
            call.replace(call.find('@'), 1, root.string());
        }
        // run() sends stdout to a file, so the command is put together here. /dev/full opens
        // normally and fails every write with "No space left on device"; a tool that did not check
        // its writes would end with 0.
        const std::string command = std::string("'") + VORTELIX_LIB_TOOL_PATH + "' " + call +
                                    " >/dev/full 2>'" + (root / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << arguments;
        EXPECT_EQ(slurp(root / "stderr"),
                  "vortelix-lib: cannot write to standard output: No space left on device\n")
            << arguments;
    }
}

TEST_F(ToolTest, ExtractOptionsGoAnywhereAfterTheCommand) {
    makeSource();
    ASSERT_EQ(run("pack " + at("src") + " " + at("a.gfx")).status, 0);
    // The same option stands before, between and after the two paths; each call has its own output
    // folder, as extract wants a new or empty one.
    EXPECT_EQ(run("extract --glyphs " + at("a.gfx") + " " + at("first")).status, 0);
    EXPECT_EQ(run("extract " + at("a.gfx") + " --glyphs " + at("second")).status, 0);
    EXPECT_EQ(run("extract " + at("a.gfx") + " " + at("third") + " --glyphs").status, 0);
    for (const char* out : {"first", "second", "third"}) {
        bool glyphFolder = false;
        for (const auto& entry : fs::directory_iterator(root / out)) {
            // The only folder extract makes from this library is the one for the font's glyphs, so
            // finding one shows that --glyphs took effect.
            glyphFolder = glyphFolder || entry.is_directory();
        }
        EXPECT_TRUE(glyphFolder) << out;
    }
}

TEST_F(ToolTest, ExtractRefusesUnsafeMemberNames) {
    Bytes file = libwriter::libraryBytes({{"SAFE", {1}}, {"XXXXXXXX", {2}}});
    // Turn the second name into "../../EVIL" as another writer might have stored it.
    std::size_t name = file.size() - 4 - 27;
    const char evil[] = "../../EVIL";
    // sizeof counts the closing zero, so 11 bytes replace the eight X's and the new name ends
    // where it should.
    std::copy(evil, evil + sizeof evil, file.begin() + static_cast<std::ptrdiff_t>(name));
    writeBytes(root / "evil.gfx", file);
    ToolRun extract = run("extract " + at("evil.gfx") + " " + at("out/deep"));
    EXPECT_EQ(extract.status, 1);
    EXPECT_NE(extract.err.find("../../EVIL"), std::string::npos) << extract.err;
    // From out/deep, "../../EVIL" would land directly in root.
    EXPECT_FALSE(fs::exists(root / "EVIL"));
    // One bad name stops the whole extraction, so the good member SAFE is not written either.
    EXPECT_FALSE(fs::exists(root / "out" / "deep"));
}

TEST_F(ToolTest, ExtractOfADamagedLibraryKeepsWhatLoads) {
    // A hidden duplicate, a member cut by the end of the file, a picture of width 0.
    Bytes file = libwriter::libraryBytes(
        {{"A.GFX", {2, 0, 1, 0, 7, 8}}, {"Z.GFX", {0, 0, 5, 0}}, {"CUT.PAL", {1, 2}}});
    // Here the start of the directory is needed: 4 closing bytes, three entries of 27 and 7 bytes
    // before the first entry are stepped over from the end.
    std::size_t header = file.size() - 4 - 7 - 3 * 27;
    // Member 2, counted from 0, starts at 7 + 2 * 27, and byte 23 of an entry is the low byte of
    // its size.
    file[header + 7 + 2 * 27 + 23] = 0xFF; // CUT.PAL claims 255 bytes
    // The new name has the same five letters' length as Z.GFX, so the zero after it still ends it.
    // It now equals A.GFX but for case, and the earlier member wins.
    std::copy_n("a.gfx", 5,
                file.begin() + static_cast<std::ptrdiff_t>(header + 7 + 27)); // hides Z.GFX's name
    writeBytes(root / "damaged.gfx", file);
    ToolRun extract = run("extract " + at("damaged.gfx") + " " + at("out"));
    // Damage to single members is reported but does not make the extraction fail.
    ASSERT_EQ(extract.status, 0) << extract.err;
    EXPECT_NE(extract.err.find("hidden"), std::string::npos) << extract.err;
    EXPECT_NE(extract.err.find("cut short"), std::string::npos) << extract.err;
    EXPECT_TRUE(fs::exists(root / "out" / "A.GFX.png"));
    EXPECT_FALSE(fs::exists(root / "out" / "a.gfx"));
    // A.GFX and Z.GFX take 6 + 4 = 10 bytes, so CUT.PAL starts at offset 10. Its claimed 255 bytes
    // run past the end, and what is kept includes the directory that follows its real two bytes.
    EXPECT_EQ(bytesOf(root / "out" / "CUT.PAL").size(), file.size() - 10)
        << "the bytes up to the file's end";
}

// Names of the files in folder, sorted.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Folders are listed in no fixed order, so a comparison needs the names sorted.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ToolTest, PackLeavesAFileOfItsTemporaryNameAlone) {
    makeSource();
    writeBytes(root / "a.gfx.part", {'k', 'e', 'e', 'p'});
    ASSERT_EQ(run("pack " + at("src") + " " + at("a.gfx")).status, 0);
    EXPECT_EQ(bytesOf(root / "a.gfx.part"), (Bytes{'k', 'e', 'e', 'p'}));
    // The full listing also shows that no other temporary file stayed; stderr and stdout are the
    // files that run() makes.
    EXPECT_EQ(filesIn(root),
              (std::vector<std::string>{"a.gfx", "a.gfx.part", "src", "stderr", "stdout"}));
}

// Two members whose extracted files would have the same name.
struct Clash {
    const char* what;
    const char* first;
    const char* second;
};

void PrintTo(const Clash& c, std::ostream* out) {
    *out << c.what;
}

class ExtractClashTest : public ToolTest, public testing::WithParamInterface<Clash> {};

TEST_P(ExtractClashTest, IsRefusedBeforeAnythingIsWritten) {
    const Clash& c = GetParam();
    // Each member is a picture of one pixel. Extracting A.GFX writes A.GFX and A.GFX.png, and the
    // second is the name of the other member.
    writeBytes(root / "clash.gfx",
               libwriter::libraryBytes({{c.first, {1, 0, 1, 0, 7}}, {c.second, {1, 0, 1, 0, 8}}}));
    ToolRun extract = run("extract " + at("clash.gfx") + " " + at("out"));
    EXPECT_EQ(extract.status, 1);
    // Both names must be in the message, whichever of the two the tool meets first.
    EXPECT_NE(extract.err.find(c.first), std::string::npos) << extract.err;
    EXPECT_NE(extract.err.find(c.second), std::string::npos) << extract.err;
    EXPECT_FALSE(fs::exists(root / "out"));
}

// The clash is tried in both orders, and once with names that differ in case alone, which count as
// the same.
INSTANTIATE_TEST_SUITE_P(Names, ExtractClashTest,
                         testing::Values(Clash{"png_member", "A.GFX", "A.GFX.png"},
                                         Clash{"png_member_first", "A.GFX.png", "A.GFX"},
                                         Clash{"other_case", "A.GFX", "a.gfx.PNG"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ToolTest, ControlBytesInNamesAreShownEscaped) {
    Bytes file = libwriter::libraryBytes({{"XXXX.GFX", {1, 0, 1, 0, 7}}});
    std::size_t name = file.size() - 4 - 27;
    const char crafted[] = "\x1b[2J\x07\\";
    // Six bytes are copied, without the closing zero, which would cut the name short. They replace
    // "XXXX.G", so the name goes on with "FX".
    std::copy_n(crafted, 6, file.begin() + static_cast<std::ptrdiff_t>(name));
    writeBytes(root / "crafted.gfx", file);
    ToolRun list = run("list " + at("crafted.gfx"));
    ToolRun extract = run("extract " + at("crafted.gfx") + " " + at("out"));
    EXPECT_EQ(list.status, 0);
    // The two control bytes and the backslash appear as \x and two hex digits. Escaping the
    // backslash too keeps a name that contains the text \x1B apart from one with the real byte.
    EXPECT_NE(list.out.find("\\x1B[2J\\x07\\x5CFX "), std::string::npos) << list.out;
    // list shows such a name, but extract will not create a file called that.
    EXPECT_EQ(extract.status, 1);
    EXPECT_NE(extract.err.find("\\x1B[2J"), std::string::npos) << extract.err;
    // Neither command may pass the raw bytes on to a terminal, in its output or in its messages.
    for (const std::string& text : {list.out, list.err, extract.out, extract.err}) {
        EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) {
            return c == '\x1b' || c == '\x07';
        })) << text;
    }
}

// A source folder with some of the program's members left out, and what the warning about it must
// say.
struct Partial {
    const char* what;
    std::vector<std::string> present; // members of the folder
    const char* said;                 // a part of the warning, or "" for none
    const char* notSaid;              // a name the warning must not list
};

void PrintTo(const Partial& c, std::ostream* out) {
    *out << c.what;
}

class PartialFolderTest : public ToolTest, public testing::WithParamInterface<Partial> {};

TEST_P(PartialFolderTest, WarnsOfWhatTheProgramLacks) {
    const Partial& c = GetParam();
    fs::create_directories(root / "src");
    for (const libwriter::Member& member : fixture::fixtureMembers()) {
        // An empty present takes every fixture member, and "-" takes none, so that both extremes
        // can be written in the table.
        bool wanted = c.present.empty() ||
                      std::find(c.present.begin(), c.present.end(), member.name) != c.present.end();
        if (wanted && c.present != std::vector<std::string>{"-"}) {
            writeBytes(root / "src" / member.name, member.bytes);
        }
    }
    ToolRun pack = run("pack " + at("src") + " " + at("a.gfx"));
    // Missing members bring a warning, never a failure: the library is written in every case, even
    // with nothing in it.
    EXPECT_EQ(pack.status, 0) << pack.err;
    EXPECT_TRUE(fs::exists(root / "a.gfx"));
    // For a complete folder stderr must be entirely empty, not just without this warning.
    if (*c.said == 0) {
        EXPECT_EQ(pack.err, "");
    } else {
        EXPECT_NE(pack.err.find(c.said), std::string::npos) << pack.err;
        // notSaid must not be empty in these cases, because an empty text is found in any string.
        EXPECT_EQ(pack.err.find(c.notSaid), std::string::npos) << pack.err;
    }
}

// The empty folder is tried twice, for the two parts of its warning. In palette_only the list
// starts with F1UP.GFX, since the palette that is present has to drop out of it.
INSTANTIATE_TEST_SUITE_P(
    Folders, PartialFolderTest,
    testing::Values(
        Partial{"complete", {}, "", ""}, Partial{"empty", {"-"}, "holds no members", "NOTES"},
        Partial{"empty_lists_all", {"-"}, "lacks MDISK.PAL, F1UP.GFX", "NOTES"},
        Partial{"palette_only", {"MDISK.PAL"}, "lacks F1UP.GFX", "MDISK.PAL"},
        Partial{"no_frame", {"MDISK.PAL", "FONT.FNT", "KALDORA.PAL"}, "FRAME.GFX", "KALDORA.PAL"}),
    [](const auto& info) { return std::string(info.param.what); });

// A shell command that makes the tool run out of room and then prints its exit status and what is
// left.
struct WriteFailure {
    const char* what;
    const char* command; // @ is the tool, ^ the test's folder
    const char* reason;  // the system's reason in the message
};

void PrintTo(const WriteFailure& c, std::ostream* out) {
    *out << c.what;
}

class WriteFailureTest : public ToolTest, public testing::WithParamInterface<WriteFailure> {
  protected:
    // The command through sh with the tool's path and the folder filled in.
    ToolRun runShell(std::string command) {
        // The search starts again after each replacement until no '@' is left; '^' is treated the
        // same way below.
        for (std::size_t at; (at = command.find('@')) != std::string::npos;) {
            command.replace(at, 1, std::string("'") + VORTELIX_LIB_TOOL_PATH + "'");
        }
        for (std::size_t at; (at = command.find('^')) != std::string::npos;) {
            command.replace(at, 1, root.string());
        }
        // The parentheses make one group of the command's parts, so the redirections catch the
        // output of all of them.
        std::string full = "(" + command + ") >'" + (root / "stdout").string() + "' 2>'" +
                           (root / "stderr").string() + "'";
        int status = std::system(full.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(root / "stdout"),
                slurp(root / "stderr")};
    }
};

// A full disk or a file-size limit (only the tool's: its output goes through a pipe): the old
// library stays, no partial file is left, and the message gives the system's reason.
TEST_P(WriteFailureTest, LeavesNoPartialFileAndSaysWhy) {
    const WriteFailure& c = GetParam();
    makeSource();
    ASSERT_EQ(run("pack " + at("src") + " " + at("lib.gfx")).status, 0);
    fs::create_directories(root / "disk");
    // A short old library is put in place to show that a failed pack leaves it there.
    writeBytes(root / "disk" / "a.gfx", {'o', 'l', 'd'});
    ToolRun failed = runShell(c.command);
    // Mounting needs rights that some machines do not give; the command then prints this text and
    // stops, and the test is skipped.
    if (failed.out.find("cannot mount") != std::string::npos) {
        GTEST_SKIP() << "no private mount namespace here: " << failed.out;
    }
    // The tool's status is read from the text, because the shell's own exit code is that of the
    // last command in the group.
    EXPECT_NE(failed.out.find("status=1"), std::string::npos) << failed.out << failed.err;
    EXPECT_NE(failed.out.find(c.reason), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("cannot write"), std::string::npos) << failed.out;
    // What is left on the disk, as the command listed it.
    std::string left = failed.out.substr(failed.out.find("left:"));
    // A finished library or picture has nothing after its extension, so ".gfx." or ".png." in the
    // listing betrays a leftover.
    EXPECT_EQ(left.find(".gfx."), std::string::npos) << "a temporary file stayed: " << left;
    EXPECT_EQ(left.find(".png."), std::string::npos) << "a temporary file stayed: " << left;
}

// A write past ulimit -f raises SIGXFSZ, which by default ends the process; status=1 with "File
// too large" shows that the tool got the error back instead. For the full disk, a tmpfs of 4k is
// mounted in a private namespace and filled first. That mount vanishes with its shell, so the
// listing has to be made inside the same command.
INSTANTIATE_TEST_SUITE_P(
    Limits, WriteFailureTest,
    testing::Values(
        WriteFailure{
            "pack_file_size_limit",
            "{ (ulimit -f 1; exec @ pack ^/src ^/disk/a.gfx); echo status=$?; } 2>&1 | cat; "
            "echo left:; ls -A ^/disk; cat ^/disk/a.gfx",
            "File too large"},
        WriteFailure{
            "extract_file_size_limit",
            "{ (ulimit -f 1; exec @ extract ^/lib.gfx ^/disk/out); echo status=$?; } 2>&1 | "
            "cat; echo left:; ls -A ^/disk/out",
            "File too large"},
        WriteFailure{"pack_full_disk",
                     "unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs ^/disk || "
                     "{ echo cannot mount; exit 0; }; head -c 4096 /dev/zero > ^/disk/fill; "
                     "echo old > ^/disk/a.gfx; @ pack ^/src ^/disk/a.gfx 2>&1; echo status=$?; "
                     "echo left:; ls -A ^/disk; cat ^/disk/a.gfx'",
                     "No space left on device"},
        WriteFailure{"extract_full_disk",
                     "unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs ^/disk || "
                     "{ echo cannot mount; exit 0; }; head -c 3000 /dev/zero > ^/disk/fill; "
                     "@ extract ^/lib.gfx ^/disk/out 2>&1; echo status=$?; echo left:; "
                     "ls -A ^/disk/out'",
                     "No space left on device"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ToolTest, AMissingLibraryNamesTheReason) {
    ToolRun list = run("list " + at("none.gfx"));
    EXPECT_EQ(list.status, 1);
    EXPECT_NE(list.err.find("none.gfx: No such file or directory"), std::string::npos) << list.err;
}

TEST_F(ToolTest, AFifoOrAFolderIsNoLibrary) {
    // Opening a FIFO to read normally waits for a writer, and none comes here: a tool that did so
    // would hang, so it must look at the file's type first.
    ASSERT_EQ(mkfifo((root / "fifo.gfx").c_str(), 0600), 0);
    fs::create_directories(root / "folder.gfx");
    for (const char* reason : {"fifo.gfx: not a regular file", "folder.gfx: Is a directory"}) {
        // The file name is the part of the expected message before the colon, such as fifo.gfx.
        std::string name(reason, std::string(reason).find(':'));
        ToolRun list = run("list " + at(name));
        EXPECT_EQ(list.status, 1) << name;
        EXPECT_NE(list.err.find(reason), std::string::npos) << list.err;
    }
}

} // namespace
