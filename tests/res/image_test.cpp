// Picture and palette members: the run-length tokens, truncation, size limits, palettes.
#include "library_bytes.h"

#include "pc/heap.h"
#include "res/image.h"

using namespace restest;

namespace {

// Builds picture and palette members, loads them through an open library and compares the decoded
// bytes, the state of the member and the heap. A picture is a little-endian width and height
// followed by tokens: a byte other than 0xFF is one pixel, and 0xFF starts a run with a 16-bit
// count and a value, except that count 0 stands for a single pixel of 0xFF and has no value byte.
// Loading succeeds on data that ends early, with 0xFF in the places left over, but fails above
// 65531 pixels. Tests free what they load, and the fixture then expects the live block count it
// started with.
Bytes picture(std::uint16_t width, std::uint16_t height, Bytes tokens) {
    Bytes member = {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                    static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8)};
    member.insert(member.end(), tokens.begin(), tokens.end());
    return member;
}

Bytes pixelsOf(const Image* image) {
    const std::uint8_t* pixels = imagePixels(image);
    return Bytes(pixels, pixels + std::size_t{imageWidth(image)} * imageHeight(image));
}

// The parentheses matter: Bytes(5, 7) is five 7s, while Bytes{5, 7} is the two bytes 5 and 7.
Bytes repeated(std::size_t count, std::uint8_t value) {
    return Bytes(count, value);
}

class ImageTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        liveBefore = heapLiveBlocks();
    }
    // Nothing is freed here, unlike in a fixture that owns its record: a test that forgets to free
    // an image or palette fails on the block count.
    void TearDown() override {
        EXPECT_EQ(heapCheck(), 1) << "a record was written outside its block";
        EXPECT_EQ(heapLiveBlocks(), liveBefore) << "every record was freed once";
        LibraryTest::TearDown();
    }
    std::size_t liveBefore = 0;
};

struct Decoding {
    const char* what;
    std::uint16_t width;
    std::uint16_t height;
    Bytes tokens;
    // Holds width times height bytes, whatever the tokens supply; empty when a side is 0.
    Bytes pixels;
};

void PrintTo(const Decoding& c, std::ostream* out) {
    *out << c.what;
}

class DecodingTest : public ImageTest, public testing::WithParamInterface<Decoding> {};

// The second member shows that the loader let go of the first: a lookup is refused while a member
// is open, so finding NEXT needs PIC.GFX to have been ended, even where tokens were left unread.
TEST_P(DecodingTest, GivesThePixels) {
    const Decoding& c = GetParam();
    ASSERT_TRUE(
        open(rawLibrary({{"PIC.GFX", picture(c.width, c.height, c.tokens)}, {"NEXT", {0x42}}})));
    Image* image = loadImage("PIC.GFX");
    ASSERT_NE(image, nullptr) << c.what;
    EXPECT_EQ(imageWidth(image), c.width);
    EXPECT_EQ(imageHeight(image), c.height);
    EXPECT_EQ(pixelsOf(image), c.pixels) << c.what;
    EXPECT_EQ(freeImage(image), 1);
    EXPECT_EQ(libReadByte(), -1) << "the member was ended";
    ASSERT_EQ(libFindMember("NEXT"), 1);
    EXPECT_EQ(libReadByte(), 0x42);
}

// The mixed case decodes as 1, then FF 00 00 as one FF, FF 03 00 04 as three 4s, a plain 0, and FF
// 02 00 FF as two FFs, which makes the 8 pixels of 4 x 2. In the high byte case 40 01 is 0x0140,
// or 320, exactly 16 x 20. A run longer than the room left is cut: after the pixel 1, a count of
// 16 fills just the remaining 3 places of a 2 x 2 picture.
INSTANTIATE_TEST_SUITE_P(
    Tokens, DecodingTest,
    testing::Values(
        Decoding{"literal pixels", 3, 1, {1, 2, 0xFE}, {1, 2, 0xFE}},
        Decoding{"FF 00 00 is one pixel of FF", 1, 1, {0xFF, 0, 0}, {0xFF}},
        Decoding{"run of one FF", 1, 1, {0xFF, 1, 0, 0xFF}, {0xFF}},
        Decoding{"run of five 7s", 5, 1, {0xFF, 5, 0, 7}, repeated(5, 7)},
        Decoding{"a run crosses rows", 3, 2, {0xFF, 6, 0, 9}, repeated(6, 9)},
        Decoding{"mixed tokens",
                 4,
                 2,
                 {1, 0xFF, 0, 0, 0xFF, 3, 0, 4, 0, 0xFF, 2, 0, 0xFF},
                 {1, 0xFF, 4, 4, 4, 0, 0xFF, 0xFF}},
        Decoding{"run count high byte", 16, 20, {0xFF, 0x40, 0x01, 3}, repeated(320, 3)},
        Decoding{"run cut at the pixel area's end", 2, 2, {1, 0xFF, 0x10, 0, 5}, {1, 5, 5, 5}},
        Decoding{"run of 65535 cut", 2, 1, {0xFF, 0xFF, 0xFF, 8}, {8, 8}},
        Decoding{"trailing bytes unread", 2, 1, {1, 2, 3, 4, 0xFF}, {1, 2}},
        Decoding{"width 0", 0, 5, {1, 2, 3}, {}}, Decoding{"height 0", 7, 0, {}, {}},
        Decoding{"ends after width and height", 3, 2, {}, repeated(6, 0xFF)},
        Decoding{"ends inside the pixels", 3, 2, {1, 2}, {1, 2, 0xFF, 0xFF, 0xFF, 0xFF}},
        Decoding{"ends after the run marker", 3, 1, {1, 0xFF}, {1, 0xFF, 0xFF}},
        Decoding{"ends inside the count", 3, 1, {1, 0xFF, 2}, {1, 0xFF, 0xFF}},
        Decoding{"ends before the value", 4, 1, {0xFF, 2, 0}, repeated(4, 0xFF)},
        Decoding{"huge run on a member cut short", 19, 3449, {0xFF}, repeated(65531, 0xFF)}),
    caseName<DecodingTest::ParamType>);

// 19 x 3449 is exactly 65531, the largest size accepted, and the count FB FF is the same number,
// so one token fills the picture.
TEST_F(ImageTest, PictureOf65531PixelsLoads) {
    ASSERT_TRUE(open(rawLibrary({{"BIG.GFX", picture(19, 3449, {0xFF, 0xFB, 0xFF, 6})}})));
    Image* image = loadImage("BIG.GFX");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelsOf(image), repeated(65531, 6));
    freeImage(image);
}

// 4 x 16383 is 65532, one above the limit. The product of 256 x 256 is 0 in 16 bits and that of
// 0xFFFF x 0xFFFF is 1, so a size worked out in 16 bits would look small enough and the pixels
// would overrun the block.
TEST_F(ImageTest, PictureAbove65531PixelsFailsAndEndsTheMember) {
    struct Size {
        std::uint16_t width, height;
    };
    for (Size size : {Size{4, 16383}, Size{256, 256}, Size{0xFFFF, 0xFFFF}, Size{1, 0xFFFF}}) {
        ASSERT_TRUE(open(
            rawLibrary({{"HUGE.GFX", picture(size.width, size.height, {0xFF, 0xFF, 0xFF, 1})}})));
        EXPECT_EQ(loadImage("HUGE.GFX"), nullptr) << size.width << "x" << size.height;
        EXPECT_EQ(libEndMember(), 0) << "the member was ended";
        EXPECT_EQ(heapLiveBlocks(), liveBefore);
        // A second open is refused while a library is open, so each size needs the previous one
        // closed.
        libClose();
    }
}

// The missing height reads as -1, which is 0xFFFF as an unsigned word, so width 2 asks for 131070
// pixels and the load fails.
TEST_F(ImageTest, MemberWithOnlyAWidthHasHeight0xFFFFAndFails) {
    ASSERT_TRUE(open(rawLibrary({{"W.GFX", {2, 0}}, {"Z.GFX", {0, 0}}})));
    EXPECT_EQ(loadImage("W.GFX"), nullptr);
    // Width 0 with the height missing (read as 0xFFFF) still holds no pixel at all.
    Image* image = loadImage("Z.GFX");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imageWidth(image), 0);
    EXPECT_EQ(imageHeight(image), 0xFFFF);
    freeImage(image);
}

TEST_F(ImageTest, MemberCutShortByTheFileEndFillsWith0xFF) {
    // The header offset 0x00010003 is the file's last 4 bytes; a picture member placed there
    // reads it as width 3, height 1, and then meets the end of the file.
    Bytes library = rawLibrary({{"PAD", Bytes(0x10003, 0)}, {"C.GFX", {}}});
    // The case rests on the last four bytes being 03 00 01 00. If rawLibrary ever puts something
    // between the member data and the header, the padding has to shrink by as much.
    ASSERT_EQ(headerOffsetOf(library), 0x10003u);
    putU32(library, entryAt(library, 1) + kEntryOffsetField,
           static_cast<std::uint32_t>(library.size() - 4));
    // Claims more than the four bytes left, so that the end of the file stops the reading and not
    // the end of the member.
    putU32(library, entryAt(library, 1) + kEntrySizeField, 1000);
    ASSERT_TRUE(open(library));
    Image* image = loadImage("C.GFX");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imageWidth(image), 3);
    EXPECT_EQ(imageHeight(image), 1);
    EXPECT_EQ(pixelsOf(image), repeated(3, 0xFF));
    freeImage(image);
}

// The stored member is 03 00 01 00 07, which gives one of three pixels. With its size raised to
// 1000 the next two come from the header that follows, the letters L and I.
TEST_F(ImageTest, MemberRunningIntoTheHeaderReadsTheFileOn) {
    Bytes library = rawLibrary({{"C.GFX", picture(3, 1, {7})}});
    putU32(library, entryAt(library, 0) + kEntrySizeField, 1000);
    ASSERT_TRUE(open(library));
    Image* image = loadImage("C.GFX");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelsOf(image), (Bytes{7, 'L', 'I'}));
    freeImage(image);
}

TEST_F(ImageTest, MissingMemberOrOpenMemberGivesNull) {
    ASSERT_TRUE(open(rawLibrary({{"A.GFX", picture(1, 1, {3})}, {"A.PAL", Bytes(768, 1)}})));
    EXPECT_EQ(loadImage("B.GFX"), nullptr);
    EXPECT_EQ(loadPalette("B.PAL"), nullptr);
    ASSERT_EQ(libFindMember("A.GFX"), 1);
    EXPECT_EQ(loadImage("A.GFX"), nullptr);
    EXPECT_EQ(loadPalette("A.PAL"), nullptr);
    // The first byte of A.GFX is the low byte of its width, 1; a refused load that had read
    // anything would have moved past it.
    EXPECT_EQ(libReadByte(), 1) << "the open member kept its position";
}

TEST_F(ImageTest, LoadsNeedALibrary) {
    EXPECT_EQ(loadImage("A.GFX"), nullptr);
    EXPECT_EQ(loadPalette("A.PAL"), nullptr);
}

// A caller can pass on the result of a failed load without testing it first.
TEST_F(ImageTest, FreeingNullIsIgnored) {
    EXPECT_EQ(freeImage(nullptr), 1);
    EXPECT_EQ(freePalette(nullptr), 1);
}

struct PaletteCase {
    const char* what;
    std::size_t storedBytes;
};

void PrintTo(const PaletteCase& c, std::ostream* out) {
    *out << c.what;
}

class PaletteTest : public ImageTest, public testing::WithParamInterface<PaletteCase> {};

TEST_P(PaletteTest, LoadsTheFirst768BytesAndFillsTheRestWith0xFF) {
    Bytes stored(GetParam().storedBytes);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Neighbouring bytes differ by 7 modulo 256, so a palette shifted by one byte would not
        // match.
        stored[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    ASSERT_TRUE(open(rawLibrary({{"MDISK.PAL", stored}})));
    Palette* palette = loadPalette("mdisk.pal");
    ASSERT_NE(palette, nullptr);
    for (std::size_t i = 0; i < 768; ++i) {
        std::uint8_t expected = i < stored.size() ? stored[i] : 0xFF;
        ASSERT_EQ(palette->rgb[i], expected) << GetParam().what << " at " << i;
    }
    // With 800 bytes stored, 32 are still unread when the palette is full, and the member must be
    // ended all the same.
    EXPECT_EQ(libEndMember(), 0) << "the member was ended";
    EXPECT_EQ(freePalette(palette), 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaletteTest,
                         testing::Values(PaletteCase{"empty", 0}, PaletteCase{"short", 10},
                                         PaletteCase{"one short", 767}, PaletteCase{"exact", 768},
                                         PaletteCase{"long", 800}),
                         caseName<PaletteTest::ParamType>);

// Entry 255 starts at 3 x 255 = 765 and its third byte is 767, the last of 768. The two different
// values show that the order within the entry is kept.
TEST_F(ImageTest, PaletteEntry255BlueIsTheLastByte) {
    Bytes stored(768, 0);
    stored[767] = 0x5A;
    stored[765] = 0x11;
    ASSERT_TRUE(open(rawLibrary({{"P.PAL", stored}})));
    Palette* palette = loadPalette("P.PAL");
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->rgb[3 * 255], 0x11);
    EXPECT_EQ(palette->rgb[3 * 255 + 2], 0x5A);
    freePalette(palette);
}

// Sizes and pixels share a block, so one picture and one palette add two.
TEST_F(ImageTest, EachRecordIsOneHeapBlock) {
    ASSERT_TRUE(
        open(rawLibrary({{"A.GFX", picture(2, 2, {1, 2, 3, 4})}, {"P.PAL", Bytes(768, 9)}})));
    Image* image = loadImage("A.GFX");
    Palette* palette = loadPalette("P.PAL");
    EXPECT_EQ(heapLiveBlocks(), liveBefore + 2);
    freeImage(image);
    freePalette(palette);
}

} // namespace
