// Damaged libraries: every load from every corruption stays inside its records and ends.
#include "library_bytes.h"

#include "pc/heap.h"
#include "res/font.h"
#include "res/image.h"

using namespace restest;

namespace {

// Names are tried with loaders of the wrong kind too, so a palette is also read as a picture and
// as a font. NOPE is in no library and tests the miss.
const std::vector<std::string> kNames = {"MDISK.PAL", "A.GFX", "B.GFX", "FONT.FNT", "NOPE"};

// The order matters: the corruption cases pick a member by its index, 0 for the palette, 1 and 2
// for the pictures and 3 for the font.
Bytes goodLibrary() {
    Bytes palette(16);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i * 16);
    }
    return rawLibrary({
        {"MDISK.PAL", palette},
        {"A.GFX", {4, 0, 3, 0, 1, 0xFF, 5, 0, 2, 0xFF, 0, 0, 3, 0xFF, 3, 0, 9}},
        {"B.GFX", {2, 0, 2, 0, 0xFF, 4, 0, 6}},
        {"FONT.FNT", {'N', 'F', 'N', 'T', 3, 65, 2, 2, 1, 2, 3, 4, 66, 0, 5, 67, 1, 1, 7}},
    });
}

// Opens the file (which may be refused) and loads every name as each kind of member.
void loadEverything(const Bytes& file) {
    // Refusing a damaged file is as good an outcome as opening it; what counts is the state that
    // check() finds afterwards.
    if (libOpen(writeTemp(file).c_str()) != 1) {
        return;
    }
    // One Font goes through all the loads without being freed in between, so glyphs dropped by a
    // later load would show up as live blocks in check().
    Font font{};
    for (const std::string& name : kNames) {
        freeImage(loadImage(name.c_str()));
        freePalette(loadPalette(name.c_str()));
        loadFont(name.c_str(), &font);
        ASSERT_EQ(libEndMember(), 0) << "every loader ends its member";
    }
    freeFont(&font);
    libClose();
}

class DamagedTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Read after the base class has set up, so blocks allocated there do not count as leaks.
        liveBefore = heapLiveBlocks();
    }
    // Expects the library to be closed already. The guard check finds writes outside a block, the
    // live count finds leaks, and a 0 from libClose means there was nothing left to close.
    void check(const std::string& what) {
        EXPECT_EQ(heapCheck(), 1) << what;
        EXPECT_EQ(heapLiveBlocks(), liveBefore) << what;
        EXPECT_EQ(libClose(), 0) << what;
    }
    std::size_t liveBefore = 0;
};

TEST_F(DamagedTest, TheGoodLibraryLoadsEverything) {
    ASSERT_TRUE(open(goodLibrary()));
    Image* a = loadImage("A.GFX");
    Image* b = loadImage("B.GFX");
    Palette* palette = loadPalette("MDISK.PAL");
    Font font{};
    ASSERT_EQ(loadFont("FONT.FNT", &font), 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(palette, nullptr);
    // A.GFX is 4 by 3 pixels. Its data is a 1, a run of five 2s (0xFF, a two-byte count, the
    // value), 0xFF with count 0 for a single 0xFF pixel, a 3, and a run of three 9s. That makes 11
    // pixels; the data ends there and the twelfth is expected to be 0xFF.
    EXPECT_EQ(Bytes(imagePixels(a), imagePixels(a) + 12),
              (Bytes{1, 2, 2, 2, 2, 2, 0xFF, 3, 9, 9, 9, 0xFF}));
    // Character 66 is stored with width 0 and height 5, so it has no pixel bytes, yet it still
    // gets a glyph.
    EXPECT_EQ(imageWidth(font.glyphs[66]), 0);
    freeImage(a);
    freeImage(b);
    freePalette(palette);
    freeFont(&font);
    libClose();
    check("good library");
}

struct Corruption {
    const char* what;
    enum class Field { headerOffset, count, entryOffset, entrySize, cutTo } field;
    // Replaces the stored field, or is the new file length for cutTo. The entry index below is
    // used only by entryOffset and entrySize.
    std::uint32_t value;
    std::size_t entry = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the description instead of the
// object's raw bytes.
void PrintTo(const Corruption& c, std::ostream* out) {
    *out << c.what;
}

class CorruptionTest : public DamagedTest, public testing::WithParamInterface<Corruption> {};

TEST_P(CorruptionTest, NeitherCrashesNorLeaks) {
    const Corruption& c = GetParam();
    Bytes file = goodLibrary();
    using Field = Corruption::Field;
    switch (c.field) {
    case Field::headerOffset:
        // The last four bytes of the file hold the header's offset.
        putU32(file, file.size() - 4, c.value);
        break;
    case Field::count:
        // The count is a 16-bit number, low byte first, 5 bytes into the header.
        file[headerOffsetOf(file) + 5] = static_cast<std::uint8_t>(c.value);
        file[headerOffsetOf(file) + 6] = static_cast<std::uint8_t>(c.value >> 8);
        break;
    case Field::entryOffset:
        putU32(file, entryAt(file, c.entry) + kEntryOffsetField, c.value);
        break;
    case Field::entrySize:
        putU32(file, entryAt(file, c.entry) + kEntrySizeField, c.value);
        break;
    case Field::cutTo:
        file.resize(c.value);
        break;
    }
    loadEverything(file);
    check(c.what);
}

using F = Corruption::Field;
// Count 5 is one more than the four members present. Picture sizes 1 and 3 end inside the four
// bytes of width and height, and font size 10 cuts the 19-byte font after two of the first glyph's
// four pixels. Values from 0x80000000 up are negative if read as signed.
INSTANTIATE_TEST_SUITE_P(
    Fields, CorruptionTest,
    testing::Values(Corruption{"header offset 0xFFFFFFFF", F::headerOffset, 0xFFFFFFFF},
                    Corruption{"header offset 0x80000000", F::headerOffset, 0x80000000},
                    Corruption{"header offset past the end", F::headerOffset, 5000},
                    Corruption{"header offset at the tail", F::headerOffset, 0},
                    Corruption{"count 0xFFFF", F::count, 0xFFFF},
                    Corruption{"count 5", F::count, 5},
                    Corruption{"picture offset past the end", F::entryOffset, 100000, 1},
                    Corruption{"picture offset negative", F::entryOffset, 0xFFFFFFFF, 1},
                    Corruption{"picture offset at the tail", F::entryOffset, 0x7FFFFFFF, 1},
                    Corruption{"picture size huge", F::entrySize, 0x7FFFFFFF, 2},
                    Corruption{"picture size negative", F::entrySize, 0x80000000, 2},
                    Corruption{"picture size 1", F::entrySize, 1, 1},
                    Corruption{"picture size 3", F::entrySize, 3, 2},
                    Corruption{"font size cut", F::entrySize, 10, 3},
                    Corruption{"font size huge", F::entrySize, 0x7FFFFFFF, 3},
                    Corruption{"font at the palette", F::entryOffset, 0, 3},
                    Corruption{"palette size huge", F::entrySize, 0x7FFFFFFF, 0},
                    Corruption{"file of 3 bytes", F::cutTo, 3},
                    Corruption{"empty file", F::cutTo, 0}),
    caseName<CorruptionTest::ParamType>);

TEST_F(DamagedTest, EveryTruncationOfTheFile) {
    Bytes good = goodLibrary();
    // Runs from the empty file to one byte short of the whole, so the cut falls once at each
    // position.
    for (std::size_t length = 0; length < good.size(); ++length) {
        Bytes file(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        loadEverything(file);
        check("cut to " + std::to_string(length));
    }
}

TEST_F(DamagedTest, EveryByteChanged) {
    Bytes good = goodLibrary();
    for (std::size_t at = 0; at < good.size(); ++at) {
        // Tries the extremes, the lone top bit and the smallest change, a flipped lowest bit. A
        // value may equal the byte already there; the file is then the good library, which has to
        // pass the same checks.
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x80},
                                   static_cast<std::uint8_t>(good[at] ^ 1)}) {
            Bytes file = good;
            file[at] = value;
            loadEverything(file);
            check("byte " + std::to_string(at) + " = " + std::to_string(value));
        }
    }
}

} // namespace
