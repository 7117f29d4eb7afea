// The font member: glyph records into the table, repeated codes, members cut short, bad magic.
#include "library_bytes.h"

#include "pc/heap.h"
#include "res/font.h"

#include <array>

using namespace restest;

namespace {

// Stores hand-made font members in a library file and checks what loadFont returns, which glyphs
// it leaves in the table and how many heap blocks stay live. A member is NFNT, a count byte, then
// for each glyph its code, width, height and width times height pixel bytes. The fixture owns the
// font: it notes the live block count before the test, frees the font afterwards and expects the
// same count again, so a leaked glyph fails the test that lost it. A load that fails before the
// glyph records leaves the old table; one that fails within them keeps the glyphs read whole.
struct StoredGlyph {
    std::uint8_t code, width, height;
    Bytes pixels;
};

// The count is given apart from the glyphs so that a member can promise more than it stores. It
// goes into one byte, so 256 would be written as 0.
Bytes fontMember(const std::vector<StoredGlyph>& glyphs, std::size_t count) {
    Bytes member = {'N', 'F', 'N', 'T', static_cast<std::uint8_t>(count)};
    for (const StoredGlyph& glyph : glyphs) {
        member.insert(member.end(), {glyph.code, glyph.width, glyph.height});
        member.insert(member.end(), glyph.pixels.begin(), glyph.pixels.end());
    }
    return member;
}

Bytes fontMember(const std::vector<StoredGlyph>& glyphs) {
    return fontMember(glyphs, glyphs.size());
}

Bytes glyphPixels(const Image* glyph) {
    const std::uint8_t* pixels = imagePixels(glyph);
    return Bytes(pixels, pixels + std::size_t{imageWidth(glyph)} * imageHeight(glyph));
}

class FontTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        liveBefore = heapLiveBlocks();
    }
    void TearDown() override {
        // Runs even when the test loaded nothing or freed the font itself, so freeFont has to
        // accept an empty table. The library may still be open at this point, so the block count
        // below also expects an open library to hold no heap block.
        freeFont(&font);
        EXPECT_EQ(heapCheck(), 1);
        EXPECT_EQ(heapLiveBlocks(), liveBefore) << "every glyph was released once";
        LibraryTest::TearDown();
    }
    std::size_t glyphCount() const {
        std::size_t count = 0;
        for (const Image* glyph : font.glyphs) {
            count += glyph != nullptr;
        }
        return count;
    }
    Font font{};
    std::size_t liveBefore = 0;
};

TEST_F(FontTest, CountZeroLoadsAnEmptyTable) {
    ASSERT_TRUE(open(rawLibrary({{"FONT.FNT", fontMember({})}})));
    EXPECT_EQ(loadFont("FONT.FNT", &font), 1);
    EXPECT_EQ(glyphCount(), 0u);
    // libEndMember answers 0 when no member is open, so 0 here means loadFont ended its own.
    EXPECT_EQ(libEndMember(), 0) << "the member was ended";
}

TEST_F(FontTest, OneGlyphOfTwoByOne) {
    ASSERT_TRUE(open(rawLibrary({{"FONT.FNT", fontMember({{65, 2, 1, {5, 6}}})}})));
    ASSERT_EQ(loadFont("font.fnt", &font), 1);
    ASSERT_NE(font.glyphs[65], nullptr);
    EXPECT_EQ(imageWidth(font.glyphs[65]), 2);
    EXPECT_EQ(imageHeight(font.glyphs[65]), 1);
    EXPECT_EQ(glyphPixels(font.glyphs[65]), (Bytes{5, 6}));
    EXPECT_EQ(glyphCount(), 1u);
    EXPECT_EQ(heapLiveBlocks(), liveBefore + 1);
}

// A glyph with a zero side still takes its slot and keeps both sizes. Reading even one pixel for
// code 32 or 33 would shift the records after it, and code 34 would not come out as 8, 9.
TEST_F(FontTest, EmptyGlyphsReadNoPixels) {
    ASSERT_TRUE(open(rawLibrary(
        {{"FONT.FNT", fontMember({{32, 0, 16, {}}, {33, 4, 0, {}}, {34, 1, 2, {8, 9}}})}})));
    ASSERT_EQ(loadFont("FONT.FNT", &font), 1);
    EXPECT_EQ(imageWidth(font.glyphs[32]), 0);
    EXPECT_EQ(imageHeight(font.glyphs[32]), 16);
    EXPECT_EQ(imageWidth(font.glyphs[33]), 4);
    EXPECT_EQ(imageHeight(font.glyphs[33]), 0);
    EXPECT_EQ(glyphPixels(font.glyphs[34]), (Bytes{8, 9}));
}

// 255 x 255 is 65025 pixels, the most two size bytes can ask for and more than a signed 16-bit
// count holds. Codes 0 and 255 are the two ends of the table.
TEST_F(FontTest, LargestGlyphAndCodes0And255) {
    Bytes big(255 * 255, 3);
    ASSERT_TRUE(
        open(rawLibrary({{"FONT.FNT", fontMember({{0, 255, 255, big}, {255, 1, 1, {7}}})}})));
    ASSERT_EQ(loadFont("FONT.FNT", &font), 1);
    EXPECT_EQ(glyphPixels(font.glyphs[0]), big);
    EXPECT_EQ(glyphPixels(font.glyphs[255]), Bytes{7});
}

// Three records fill two slots, so two blocks may remain; a third would be the first glyph 65, no
// longer reachable from the table.
TEST_F(FontTest, RepeatedCodeTakesTheLaterGlyphAndReleasesTheEarlier) {
    ASSERT_TRUE(open(rawLibrary(
        {{"FONT.FNT", fontMember({{65, 1, 1, {1}}, {66, 1, 1, {2}}, {65, 2, 1, {3, 4}}})}})));
    ASSERT_EQ(loadFont("FONT.FNT", &font), 1);
    EXPECT_EQ(glyphPixels(font.glyphs[65]), (Bytes{3, 4}));
    EXPECT_EQ(glyphPixels(font.glyphs[66]), Bytes{2});
    EXPECT_EQ(heapLiveBlocks(), liveBefore + 2);
}

TEST_F(FontTest, LoadingAgainReplacesTheTable) {
    ASSERT_TRUE(open(rawLibrary({{"A.FNT", fontMember({{65, 1, 1, {1}}, {66, 1, 1, {2}}})},
                                 {"B.FNT", fontMember({{67, 1, 1, {3}}})}})));
    ASSERT_EQ(loadFont("A.FNT", &font), 1);
    ASSERT_EQ(loadFont("B.FNT", &font), 1);
    EXPECT_EQ(font.glyphs[65], nullptr);
    EXPECT_EQ(font.glyphs[66], nullptr);
    EXPECT_EQ(glyphPixels(font.glyphs[67]), Bytes{3});
    EXPECT_EQ(heapLiveBlocks(), liveBefore + 1);
}

struct CutShort {
    const char* what;
    Bytes member;
    std::size_t glyphsKept; // whole glyphs before the cut, all of code 65 + their index
};

// GoogleTest finds this by the argument's namespace; without it a failing case would be printed as
// raw bytes.
void PrintTo(const CutShort& c, std::ostream* out) {
    *out << c.what;
}

class CutShortTest : public FontTest, public testing::WithParamInterface<CutShort> {};

TEST_P(CutShortTest, FailsKeepingOnlyWholeGlyphs) {
    ASSERT_TRUE(open(rawLibrary({{"FONT.FNT", GetParam().member}})));
    EXPECT_EQ(loadFont("FONT.FNT", &font), 0) << GetParam().what;
    EXPECT_EQ(libEndMember(), 0) << "the member was ended";
    EXPECT_EQ(glyphCount(), GetParam().glyphsKept);
    for (std::size_t i = 0; i < GetParam().glyphsKept; ++i) {
        ASSERT_NE(font.glyphs[65 + i], nullptr);
        EXPECT_EQ(glyphPixels(font.glyphs[65 + i]), (Bytes{1, 2}));
    }
    EXPECT_EQ(heapLiveBlocks(), liveBefore + GetParam().glyphsKept) << "no half-read glyph is kept";
}

// Takes a copy, so kTwoGlyphs stays whole for the next case. The drop must not exceed the size, or
// the subtraction wraps round.
Bytes cut(Bytes bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

const Bytes kTwoGlyphs = fontMember({{65, 2, 1, {1, 2}}, {66, 2, 1, {1, 2}}});

// kTwoGlyphs is 15 bytes: 5 of magic and count, then two records of 5. Dropping 1 or 2 bytes takes
// pixels of glyph 66, 3 takes its height, 4 leaves just its code, and 6 reaches the last pixel of
// glyph 65, so nothing whole remains.
INSTANTIATE_TEST_SUITE_P(
    Members, CutShortTest,
    testing::Values(CutShort{"count says 3, 2 stored",
                             fontMember({{65, 2, 1, {1, 2}}, {66, 2, 1, {1, 2}}}, 3), 2},
                    CutShort{"cut inside the last pixels", cut(kTwoGlyphs, 1), 1},
                    CutShort{"cut before the last pixels", cut(kTwoGlyphs, 2), 1},
                    CutShort{"cut inside the last record's sizes", cut(kTwoGlyphs, 3), 1},
                    CutShort{"cut after the last code", cut(kTwoGlyphs, 4), 1},
                    CutShort{"cut inside the first glyph", cut(kTwoGlyphs, 6), 0},
                    CutShort{"a 255x255 glyph cut short", fontMember({{65, 255, 255, {1, 2}}}), 0}),
    caseName<CutShortTest::ParamType>);

// The count has to be read before the old glyphs are released, or this failure would cost the
// caller the font already loaded.
TEST_F(FontTest, MemberEndingBeforeTheCountFailsAndKeepsTheTable) {
    ASSERT_TRUE(open(rawLibrary(
        {{"OLD.FNT", fontMember({{90, 1, 1, {4}}})}, {"NEW.FNT", {'N', 'F', 'N', 'T'}}})));
    ASSERT_EQ(loadFont("OLD.FNT", &font), 1);
    Image* old = font.glyphs[90];
    EXPECT_EQ(loadFont("NEW.FNT", &font), 0);
    EXPECT_EQ(font.glyphs[90], old);
    EXPECT_EQ(libEndMember(), 0);
}

TEST_F(FontTest, BadMagicOrMissingMemberKeepsTheTable) {
    std::vector<RawMember> members = {{"OLD.FNT", fontMember({{90, 1, 1, {4}}})},
                                      {"X1.FNT", {'N', 'F', 'N', 'X', 0}},
                                      {"X2.FNT", {'n', 'f', 'n', 't', 0}},
                                      {"X3.FNT", {'N', 'F'}},
                                      {"X4.FNT", {}}};
    ASSERT_TRUE(open(rawLibrary(members)));
    ASSERT_EQ(loadFont("OLD.FNT", &font), 1);
    std::array<Image*, 256> before;
    std::copy(std::begin(font.glyphs), std::end(font.glyphs), before.begin());
    for (const char* name : {"X1.FNT", "X2.FNT", "X3.FNT", "X4.FNT", "MISSING.FNT"}) {
        EXPECT_EQ(loadFont(name, &font), 0) << name;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), std::begin(font.glyphs))) << name;
        // A member left open would make the next loadFont fail for that reason instead of its
        // magic, and the rest of the loop would prove nothing.
        EXPECT_EQ(libEndMember(), 0) << name << " was ended";
    }
}

TEST_F(FontTest, MemberAlreadyOpenIsRefused) {
    ASSERT_TRUE(open(rawLibrary({{"FONT.FNT", fontMember({{65, 2, 1, {5, 6}}})}})));
    ASSERT_EQ(libFindMember("FONT.FNT"), 1);
    EXPECT_EQ(loadFont("FONT.FNT", &font), 0);
    EXPECT_EQ(libReadByte(), 'N') << "the open member kept its position";
}

TEST_F(FontTest, FreeingAnEmptyTableChangesNothing) {
    EXPECT_EQ(freeFont(&font), 1);
    EXPECT_EQ(glyphCount(), 0u);
}

// TearDown frees the same font again, so the slots must be null by then or each glyph would be
// released twice.
TEST_F(FontTest, FreeFontReleasesEveryGlyphAndEmptiesTheTable) {
    ASSERT_TRUE(open(rawLibrary(
        {{"FONT.FNT", fontMember({{1, 1, 1, {1}}, {128, 1, 1, {2}}, {255, 1, 1, {3}}})}})));
    ASSERT_EQ(loadFont("FONT.FNT", &font), 1);
    EXPECT_EQ(heapLiveBlocks(), liveBefore + 3);
    EXPECT_EQ(freeFont(&font), 1);
    EXPECT_EQ(glyphCount(), 0u);
    EXPECT_EQ(heapLiveBlocks(), liveBefore);
}

} // namespace
