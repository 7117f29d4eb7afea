// The member codecs of the library writer, checked against the program's own loaders.
#include "libwriter.h"

#include "pc/heap.h"
#include "res/font.h"
#include "res/image.h"
#include "res/library.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

using libwriter::Bytes;

namespace {

// Checks the picture and font codecs in two ways: against token bytes written out by hand, and
// against loadImage and loadFont reading the same members from a library file. Test pictures go
// through encodePicture into a member list, openLibrary writes and opens that list, and the loaded
// image is compared with the decoded one. The reader's open library is shared state, so the
// fixture closes it after each test. Damaged members matter as much as good ones: the decoder has
// to refuse or accept exactly where the loader does. File names come from tempPath, which turns
// the slashes of parameterised test names into underscores.
std::string tempPath(const std::string& stem) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name() + "_" + stem;
    for (char& c : name) {
        c = c == '/' ? '_' : c;
    }
    // The process id keeps runs of other build trees on this machine apart.
    return (std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(getpid())))
        .string();
}

// One picture and the exact tokens it must encode to. A run is 0xFF, a two-byte count with the low
// byte first, then the value; 0xFF with count 0 is a single literal 0xFF.
struct Encoding {
    const char* what;
    std::uint16_t width, height;
    Bytes pixels;
    Bytes tokens; // what follows the width and height
};

void PrintTo(const Encoding& c, std::ostream* out) {
    *out << c.what;
}

class EncodingTest : public testing::TestWithParam<Encoding> {};

TEST_P(EncodingTest, UsesRunsWhereTheySaveBytes) {
    const Encoding& c = GetParam();
    Bytes member = libwriter::encodePicture(c.width, c.height, c.pixels);
    // The member starts with width and height, low byte first, so 3449 is stored as 0x79, 0x0D.
    Bytes expected = {static_cast<std::uint8_t>(c.width), static_cast<std::uint8_t>(c.width >> 8),
                      static_cast<std::uint8_t>(c.height),
                      static_cast<std::uint8_t>(c.height >> 8)};
    expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
    EXPECT_EQ(member, expected) << c.what;
    libwriter::Picture decoded = libwriter::decodePicture(member);
    EXPECT_EQ(decoded.pixels, c.pixels);
}

// The index in front keeps names unique, and characters other than letters and digits become
// underscores because test names may not contain spaces.
std::string encodingName(const testing::TestParamInfo<Encoding>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char* c = info.param.what; *c != 0; ++c) {
        name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
    }
    return name;
}

// A run costs 4 bytes, so four equal pixels gain nothing and five save one. A literal 0xFF costs
// 3, so two of them already pay for a run (4 against 6). Runs ignore row ends, as the 3x2 case
// shows. The long run has 19 * 3449 = 65531 pixels, the largest count accepted, stored as 0xFB,
// 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Pixels, EncodingTest,
    testing::Values(Encoding{"literals", 3, 1, {1, 2, 3}, {1, 2, 3}},
                    Encoding{"four equal stay literal", 4, 1, {7, 7, 7, 7}, {7, 7, 7, 7}},
                    Encoding{"five equal make a run", 5, 1, {7, 7, 7, 7, 7}, {0xFF, 5, 0, 7}},
                    Encoding{"one FF", 1, 1, {0xFF}, {0xFF, 0, 0}},
                    Encoding{"two FF make a run", 2, 1, {0xFF, 0xFF}, {0xFF, 2, 0, 0xFF}},
                    Encoding{"run across rows", 3, 2, {1, 4, 4, 4, 4, 4}, {1, 0xFF, 5, 0, 4}},
                    Encoding{"long run", 19, 3449, Bytes(65531, 0), {0xFF, 0xFB, 0xFF, 0}},
                    Encoding{"empty", 0, 9, {}, {}},
                    Encoding{"zero after a run", 6, 1, {2, 2, 2, 2, 2, 0}, {0xFF, 5, 0, 2, 0}}),
    encodingName);

TEST(EncodingTest, RefusesWhatCannotLoad) {
    // 4 * 16383 is 65532, one pixel over the limit.
    EXPECT_THROW(libwriter::encodePicture(4, 16383, Bytes(65532, 0)), libwriter::Error);
    // This width does not fit the two-byte field, and the pixel count is over the limit as well.
    EXPECT_THROW(libwriter::encodePicture(65536, 1, Bytes(65536, 0)), libwriter::Error);
    // The pixel count must equal width times height: 3 is not 4.
    EXPECT_THROW(libwriter::encodePicture(2, 2, Bytes(3, 0)), libwriter::Error);
    try {
        libwriter::encodePicture(300, 300, Bytes(90000, 0));
        FAIL();
    } catch (const libwriter::Error& error) {
        EXPECT_NE(std::string(error.what()).find("65531"), std::string::npos) << error.what();
    }
}

// Pictures with long and short stretches, runs of 0xFF and stretches ending at the edge.
std::vector<libwriter::Picture> samplePictures() {
    // The fixed seed gives the same pictures on each call, so a failing member name points to the
    // same picture in the next run.
    std::mt19937 random(1234);
    std::vector<libwriter::Picture> pictures;
    for (int n = 0; n < 40; ++n) {
        libwriter::Picture picture;
        picture.width = static_cast<std::uint16_t>(1 + random() % 64);
        picture.height = static_cast<std::uint16_t>(1 + random() % 64);
        while (picture.pixels.size() < std::size_t{picture.width} * picture.height) {
            std::uint8_t value = random() % 3 == 0 ? 0xFF : static_cast<std::uint8_t>(random() % 6);
            // About a quarter of the stretches may be up to 299 long and the others 1 to 6, which
            // puts many on both sides of the run threshold. A length of 0 just sends the loop
            // round again.
            std::size_t length = random() % 4 == 0 ? random() % 300 : 1 + random() % 6;
            picture.pixels.insert(picture.pixels.end(), length, value);
        }
        // The last stretch usually overshoots; cutting it here makes it end exactly at the
        // picture's last pixel.
        picture.pixels.resize(std::size_t{picture.width} * picture.height);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Base for tests that need a library file opened by the program's reader. TearDown also runs after
// a failed assertion, so a test that stops early does not leave its member or library open for the
// next one.
class LoaderAgreementTest : public testing::Test {
  protected:
    void TearDown() override {
        libEndMember();
        libClose();
    }
    void openLibrary(const std::vector<libwriter::Member>& members) {
        std::string path = tempPath("lib");
        libwriter::writeLibrary(path, members);
        ASSERT_EQ(libOpen(path.c_str()), 1);
    }
};

TEST_F(LoaderAgreementTest, EncodedPicturesLoadAsTheirPixels) {
    std::vector<libwriter::Picture> pictures = samplePictures();
    std::vector<libwriter::Member> members;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        members.push_back(
            {"P" + std::to_string(i) + ".GFX", libwriter::encodePicture(pictures[i])});
    }
    openLibrary(members);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        Image* image = loadImage(members[i].name.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(imageWidth(image), pictures[i].width);
        EXPECT_EQ(imageHeight(image), pictures[i].height);
        EXPECT_EQ(Bytes(imagePixels(image), imagePixels(image) + pictures[i].pixels.size()),
                  pictures[i].pixels)
            << members[i].name;
        // The tool's decoder gets the same bytes, so encoder, decoder and loader must agree on
        // each picture.
        EXPECT_EQ(libwriter::decodePicture(members[i].bytes).pixels, pictures[i].pixels);
        freeImage(image);
    }
}

TEST_F(LoaderAgreementTest, DecodeAgreesWithTheLoaderOnDamagedMembers) {
    // Every prefix and a few changed bytes of real members: the tool must show what loads.
    std::vector<Bytes> damaged;
    for (const libwriter::Picture& picture : samplePictures()) {
        Bytes member = libwriter::encodePicture(picture);
        // The step gives at most seven prefixes per member, starting with the empty one. A member
        // of 20 bytes is cut at 0, 3, 6 and so on up to 18.
        for (std::size_t cut = 0; cut <= member.size(); cut += 1 + member.size() / 7) {
            damaged.emplace_back(member.begin(), member.begin() + static_cast<std::ptrdiff_t>(cut));
        }
        Bytes changed = member;
        // Inverting the middle byte can change a pixel, a run's count or a marker: a literal 0
        // becomes 0xFF, and the bytes behind it are then read as a count.
        changed[changed.size() / 2] ^= 0xFF;
        damaged.push_back(changed);
    }
    std::vector<libwriter::Member> members;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        members.push_back({"D" + std::to_string(i), damaged[i]});
    }
    openLibrary(members);
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        Image* image = loadImage(members[i].name.c_str());
        // The outcome of decodePicture decides what is expected of the loader: a returned picture
        // requires an image with the same size and pixels, an exception requires a null image.
        try {
            libwriter::Picture decoded = libwriter::decodePicture(damaged[i]);
            ASSERT_NE(image, nullptr) << members[i].name;
            EXPECT_EQ(imageWidth(image), decoded.width);
            EXPECT_EQ(imageHeight(image), decoded.height);
            EXPECT_EQ(Bytes(imagePixels(image), imagePixels(image) + decoded.pixels.size()),
                      decoded.pixels)
                << members[i].name;
        } catch (const libwriter::Error&) {
            EXPECT_EQ(image, nullptr) << members[i].name;
        }
        freeImage(image);
    }
}

// A word that starts at a member's last byte takes its high byte from the file after it.
struct Straddle {
    const char* what;
    Bytes member;
    Bytes next; // the member behind it in the file
    std::uint16_t width, height;
    Bytes pixels;
};

void PrintTo(const Straddle& c, std::ostream* out) {
    *out << c.what;
}

class StraddleTest : public LoaderAgreementTest, public testing::WithParamInterface<Straddle> {};

TEST_P(StraddleTest, ExtractDecodesAsTheLoaderLoads) {
    const Straddle& c = GetParam();
    openLibrary({{"A.GFX", c.member}, {"B", c.next}});
    Image* image = loadImage("A.GFX");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imageWidth(image), c.width);
    EXPECT_EQ(imageHeight(image), c.height);
    EXPECT_EQ(Bytes(imagePixels(image), imagePixels(image) + c.pixels.size()), c.pixels);
    freeImage(image);
    // The same two members are laid out again in memory. The overload taking the library and an
    // entry is needed because the member's own bytes do not include the neighbour's.
    libwriter::Library library =
        libwriter::parseLibrary(libwriter::libraryBytes({{"A.GFX", c.member}, {"B", c.next}}));
    libwriter::Picture decoded = libwriter::decodePicture(library, library.entries[0]);
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    EXPECT_EQ(decoded.pixels, c.pixels);
}

// In "wide height" the bytes 3 and 1 make 3 + 1 * 256 = 259. The height uses up the member, so no
// pixel is read from the neighbour and the whole picture comes out as 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Words, StraddleTest,
    testing::Values(Straddle{"height from the next member", {1, 0, 2}, {0, 9}, 1, 2, {0xFF, 0xFF}},
                    Straddle{"wide height", {1, 0, 3}, {1, 9}, 1, 259, Bytes(259, 0xFF)},
                    Straddle{"wide picture", {3, 0, 2}, {0}, 3, 2, Bytes(6, 0xFF)}));

TEST_F(LoaderAgreementTest, EncodedFontLoadsItsGlyphs) {
    // The codes are out of order and reach 0xFF, the last one a byte can hold. Glyph 0x20 has
    // width 0 and no pixels, but must still load as an image with height 14.
    std::vector<libwriter::Glyph> glyphs = {{0x41, 2, 3, {1, 2, 3, 4, 5, 6}},
                                            {0x20, 0, 14, {}},
                                            {0xC8, 1, 1, {80}},
                                            {0xFF, 3, 1, {9, 8, 7}}};
    openLibrary({{"FONT.FNT", libwriter::encodeFont(glyphs)}});
    Font font{};
    ASSERT_EQ(loadFont("FONT.FNT", &font), 1);
    for (const libwriter::Glyph& glyph : glyphs) {
        Image* image = font.glyphs[glyph.code];
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(imageWidth(image), glyph.width);
        EXPECT_EQ(imageHeight(image), glyph.height);
        EXPECT_EQ(Bytes(imagePixels(image), imagePixels(image) + glyph.pixels.size()),
                  glyph.pixels);
    }
    freeFont(&font);
}

// The glyphs go in as 0x42, 0x41 and come back sorted by code.
TEST(FontCodecTest, RoundTripsInCodeOrder) {
    std::vector<libwriter::Glyph> glyphs = {{0x42, 1, 2, {3, 4}}, {0x41, 2, 1, {5, 6}}};
    std::vector<libwriter::Glyph> decoded = libwriter::decodeFont(libwriter::encodeFont(glyphs));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].code, 0x41);
    EXPECT_EQ(decoded[0].pixels, (Bytes{5, 6}));
    EXPECT_EQ(decoded[1].code, 0x42);
    EXPECT_EQ(decoded[1].height, 2);
}

TEST(FontCodecTest, RefusesBadFonts) {
    // For the encoder: a code used twice, one pixel for a 2x2 glyph, and 256 glyphs where the
    // count is a single byte.
    EXPECT_THROW(libwriter::encodeFont({{1, 1, 1, {0}}, {1, 1, 1, {0}}}), libwriter::Error);
    EXPECT_THROW(libwriter::encodeFont({{1, 2, 2, {0}}}), libwriter::Error);
    EXPECT_THROW(libwriter::encodeFont(std::vector<libwriter::Glyph>(256)), libwriter::Error);
    // For the decoder: a wrong signature, a 2x1 glyph with one pixel byte, and a font that ends
    // before its count.
    EXPECT_THROW(libwriter::decodeFont({'N', 'F', 'N', 'X', 0}), libwriter::Error);
    EXPECT_THROW(libwriter::decodeFont({'N', 'F', 'N', 'T', 1, 65, 2, 1, 5}), libwriter::Error);
    EXPECT_THROW(libwriter::decodeFont({'N', 'F', 'N', 'T'}), libwriter::Error);
}

TEST(FontCodecTest, LaterRecordOfACodeWins) {
    // After the signature and the count 2, each record is code, width, height and pixels. Both
    // records are for code 65, with pixel 1 and then 2. The encoder refuses such a pair, but the
    // decoder accepts it and returns one glyph.
    Bytes member = {'N', 'F', 'N', 'T', 2, 65, 1, 1, 1, 65, 1, 1, 2};
    std::vector<libwriter::Glyph> glyphs = libwriter::decodeFont(member);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].pixels, Bytes{2});
}

} // namespace
