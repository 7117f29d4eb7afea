// Strings keyed on 0, opaque two-digit readouts, widths and centring with the bitmap font.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "gfx/blit.h"
#include "gfx/text.h"
#include "gfx_fixture.h"

namespace {

// Differs from 0, from 0xEE and from every glyph code used here, so a byte read back tells
// background from glyph.
constexpr std::uint8_t kBackground = 0x77;
constexpr std::uint16_t kTop = 40;

// Glyph c: w x 2 pixels, the first pixel the code itself (a marker), the second 0 (transparent
// to strings, opaque to digits), the rest 0xEE.
class TextTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(startDisplay(640, 64));
        fillRect(0, 0, 640, 480, kBackground);
        font = Font{};
        for (unsigned code : {0x30u, 0x31u, 0x34u, 0x36u, 0x37u, 0x39u, 0x3Au, unsigned{'A'},
                              unsigned{'B'}, unsigned{'C'}}) {
            // The letters have unequal widths, so an advance by the wrong glyph's width lands on a
            // wrong column.
            addGlyph(code, code == 'A' ? 9 : code == 'B' ? 12 : 10);
        }
        addGlyph(0xFF, 7);
    }
    // font is global and points into glyphs, which is destroyed with the fixture, so the pointers
    // have to go first.
    void TearDown() override { font = Font{}; }

    // Builds the record in glyphs and points the font at it: width and height as little-endian
    // words, then two rows of pixels. Only the low byte of width is stored, so it must stay
    // between 1 and 255. A std::map does not move its elements, so pointers to earlier glyphs hold
    // while others are added.
    void addGlyph(unsigned code, std::uint16_t width) {
        std::vector<std::uint8_t>& record = glyphs[code];
        record.assign(4 + width * 2u, 0xEE);
        record[0] = static_cast<std::uint8_t>(width);
        record[1] = 0;
        record[2] = 2;
        record[3] = 0;
        record[4] = static_cast<std::uint8_t>(code);
        record[5] = 0;
        font.glyphs[code] = reinterpret_cast<Image*>(record.data());
    }
    static std::uint8_t at(std::uint16_t x, std::uint16_t y = kTop) {
        return screenByte(y * 640u + x);
    }

    std::map<unsigned, std::vector<std::uint8_t>> glyphs;
};

TEST_F(TextTest, GlyphsFollowOneAnotherByTheirWidths) {
    drawString(30, kTop, "ABC");
    EXPECT_EQ(at(30), 'A');
    // 30 + 9 = 39 for B, then 39 + 12 = 51 for C; with C's 10 the three widths make 31.
    EXPECT_EQ(at(39), 'B');
    EXPECT_EQ(at(51), 'C');
    // A glyph's 0 pixels leave the background showing.
    EXPECT_EQ(at(31), kBackground);
    EXPECT_EQ(at(52), kBackground);
    EXPECT_EQ(at(61), kBackground); // nothing past the last glyph
    EXPECT_EQ(textWidth("ABC"), 31);
}

TEST_F(TextTest, CodeWithoutGlyphIsSkippedWithNoAdvance) {
    // The literal is split because a hex escape takes every hex digit that follows: \x0AB would be
    // one escape, not code 0x0A and then B.
    drawString(30, kTop,
               "A\x01\x0A"
               "B");
    EXPECT_EQ(at(39), 'B');
    EXPECT_EQ(textWidth("A\x01\x0A"
                        "B"),
              21);
}

TEST_F(TextTest, EmptyStringDrawsNothing) {
    std::vector<std::uint8_t> before(videoMemory(), videoMemory() + 640 * 480);
    drawString(100, kTop, "");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), videoMemory()));
    EXPECT_EQ(textWidth(""), 0);
    EXPECT_EQ(centreX(""), 320);
}

TEST_F(TextTest, CodesAboveAsciiAreGlyphIndices) {
    // A plain char may be signed, so the code has to be taken as 255 and not as -1 to find this
    // glyph.
    drawString(0, kTop, "\xFF");
    EXPECT_EQ(at(0), 0xFF);
    EXPECT_EQ(textWidth("\xFF"
                        "A"),
              16);
}

TEST_F(TextTest, CentreX) {
    addGlyph('W', 101);
    EXPECT_EQ(centreX("W"), 269);
    EXPECT_EQ(centreX("AB"), 309); // (640 - 21) / 2 rounded down
}

struct DigitsCase {
    std::uint16_t value;
    // The tens place shows glyph 0x30 + value / 10 without a limit of 9: 100 gives 0x3A and 2079
    // gives 0x30 + 207 = 0xFF. From 2080 on the code passes 0xFF and nothing is drawn there.
    int tensCode; // -1: the tens place is left as it was
    int unitsCode;
};

class TwoDigits : public TextTest, public testing::WithParamInterface<DigitsCase> {};

TEST_P(TwoDigits, DrawsBothPlacesOpaque15PixelsApart) {
    const DigitsCase& c = GetParam();
    drawTwoDigits(200, kTop, c.value);
    EXPECT_EQ(at(200), c.tensCode < 0 ? kBackground : c.tensCode);
    EXPECT_EQ(at(215), c.unitsCode);
    // Opaque: the glyphs' 0 pixels are written.
    EXPECT_EQ(at(201), c.tensCode < 0 ? kBackground : 0);
    EXPECT_EQ(at(216), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, TwoDigits,
                         testing::Values(DigitsCase{7, 0x30, 0x37}, DigitsCase{64, 0x36, 0x34},
                                         DigitsCase{100, 0x3A, 0x30}, DigitsCase{2079, 0xFF, 0x39},
                                         DigitsCase{2080, -1, 0x30}, DigitsCase{65534, -1, 0x34}),
                         [](const auto& info) {
                             return "Value" + std::to_string(info.param.value);
                         });

} // namespace
