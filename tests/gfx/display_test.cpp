// The mode set through VBE and the banked access to single pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/blit.h"
#include "gfx/display.h"
#include "gfx_fixture.h"
#include "pc/adapter.h"
#include "pc/bios.h"

namespace {

// One adapter and the outcome vesaSetMode must give on it. bankShift is compared only when result
// is 1; the failing cases carry 0 there as filler.
struct ModeSetCase {
    std::string name;
    AdapterParameters adapter;
    std::uint16_t result;
    std::uint16_t bankShift; // when the result is 1
};

// Starts from default parameters, so a case differs from the working adapter only in what its
// lambda changes. The argument is a plain function pointer, so the lambda cannot capture anything.
AdapterParameters modified(void (*change)(AdapterParameters&)) {
    AdapterParameters parameters;
    change(parameters);
    return parameters;
}

std::vector<ModeSetCase> modeSetCases() {
    std::vector<ModeSetCase> cases = {
        {"ListedAfterOthers", modified([](AdapterParameters& p) {
             p.modes = {0x100, 0x103, 0x101};
         }),
         1, 0},
        {"NoVbe", modified([](AdapterParameters& p) { p.vbePresent = false; }), 0, 0},
        {"ModeMissing", modified([](AdapterParameters& p) {
             p.modes = {0x100, 0x103, 0x105};
         }),
         0, 0},
        {"EmptyModeList", modified([](AdapterParameters& p) { p.modes = {}; }), 0, 0},
        {"SetRefused", modified([](AdapterParameters& p) { p.setModeRefused = true; }), 0, 0},
        {"InfoRefused", modified([](AdapterParameters& p) { p.modeInfoRefused = true; }), 0, 0},
        {"Granularity3Kb", modified([](AdapterParameters& p) { p.windowGranularityKb = 3; }), 0, 0},
        {"Granularity0Kb", modified([](AdapterParameters& p) { p.windowGranularityKb = 0; }), 0, 0},
        {"Granularity128Kb", modified([](AdapterParameters& p) { p.windowGranularityKb = 128; }), 0,
         0},
    };
    std::uint16_t shift = 0;
    // Runs through 64, 32, 16, 8, 4, 2 and 1 and stops when halving turns 1 into 0. The shift
    // grows by one per halving, so kb << shift stays 64: 4 KB has shift 4. The names must not
    // repeat one from the list above, as gtest refuses duplicates.
    for (std::uint16_t kb = 64; kb >= 1; kb >>= 1, ++shift) {
        cases.push_back(
            {"Granularity" + std::to_string(kb) + "Kb", adapterWith(640, kb), 1, shift});
    }
    return cases;
}

class ModeSet : public testing::TestWithParam<ModeSetCase> {};

TEST_P(ModeSet, SetsTheModeOrFallsBackToTextMode) {
    const ModeSetCase& c = GetParam();
    adapterConfigure(c.adapter);
    // display outlives a single test, so a value other than 0xFFFF goes in first: without it the
    // check below could pass on what an earlier mode set left behind.
    display.currentBank = 7;
    std::uint64_t movesBefore = adapterWindowMoves();

    EXPECT_EQ(vesaSetMode(kMode640x480), c.result);

    // Every path ends in a mode set: 101h on success, text mode 3 on every failure, also one
    // that came before the mode was changed.
    EXPECT_GT(adapterWindowMoves(), movesBefore);
    if (c.result == 1) {
        EXPECT_EQ(adapterVideoMode(), VideoMode::Graphics640x480);
        EXPECT_EQ(display.bankShift, c.bankShift);
        // 0xFFFF matches no bank on this screen, so the next pixel access has to select its bank,
        // even bank 0. BankEdge relies on this for its first putPixel.
        EXPECT_EQ(display.currentBank, 0xFFFF);
    } else {
        EXPECT_EQ(adapterVideoMode(), VideoMode::Text);
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, ModeSet, testing::ValuesIn(modeSetCases()),
                         [](const auto& info) { return info.param.name; });

struct PixelCase {
    std::uint16_t pitch;
    std::uint16_t granularityKb;
    std::uint16_t x, y;
    // The linear address y * pitch + x split at 64 KB: bank is the upper part, offset the lower 16
    // bits. With pitch 640, pixel (639, 479) lies at 479 * 640 + 639 = 307199, which is 4 * 65536
    // + 45055.
    std::uint16_t bank;
    std::uint16_t offset;
};

class BankEdge : public testing::TestWithParam<PixelCase> {};

TEST_P(BankEdge, PixelReachesItsBankAndOffset) {
    const PixelCase& c = GetParam();
    ASSERT_TRUE(startDisplay(c.pitch, c.granularityKb));
    // The window position counts granules, while a bank is 64 KB. Bank 3 is position 3 * 16 = 48
    // with 4 KB granules and 3 * 4 = 12 with 16 KB granules. The division is exact only for
    // granularities that divide 64.
    std::uint16_t position = static_cast<std::uint16_t>(c.bank * (64 / c.granularityKb));

    putPixel(c.x, c.y, 0xA5);
    // The first access selects its bank, bank 0 included: windows A and B, one call each.
    EXPECT_EQ(display.currentBank, c.bank);
    EXPECT_EQ(adapterWindowCalls(), 2u);
    EXPECT_EQ(adapterWindowPosition(0), position);
    EXPECT_EQ(adapterWindowPosition(1), position);
    EXPECT_EQ(screenByte(c.bank * 0x10000u + c.offset), 0xA5);

    // Another access to the same bank leaves the window alone.
    putPixel(c.x, c.y, 0x5A);
    EXPECT_EQ(adapterWindowCalls(), 2u);
    EXPECT_EQ(screenByte(c.bank * 0x10000u + c.offset), 0x5A);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, BankEdge,
    testing::Values(PixelCase{640, 64, 0, 0, 0, 0}, PixelCase{640, 64, 255, 102, 0, 65535},
                    PixelCase{640, 64, 256, 102, 1, 0}, PixelCase{640, 64, 639, 479, 4, 45055},
                    PixelCase{640, 4, 256, 102, 1, 0}, PixelCase{640, 4, 100, 320, 3, 8292},
                    PixelCase{640, 16, 100, 320, 3, 8292}, PixelCase{640, 1, 639, 479, 4, 45055},
                    PixelCase{1024, 64, 1023, 63, 0, 65535}, PixelCase{1024, 64, 0, 64, 1, 0},
                    PixelCase{1024, 32, 639, 479, 7, 32383},
                    PixelCase{1024, 2, 639, 479, 7, 32383}),
    [](const auto& info) {
        const PixelCase& c = info.param;
        return "Pitch" + std::to_string(c.pitch) + "Granularity" + std::to_string(c.granularityKb) +
               "KbX" + std::to_string(c.x) + "Y" + std::to_string(c.y);
    });

// Operations whose runs cross bank boundaries: where the window stands afterwards and how often
// it was moved, counting the carry after the last step.
struct RunCase {
    std::string name;
    std::uint16_t pitch;
    std::uint16_t granularityKb;
    void (*draw)();
    // The bank after the carry, which may be one the drawing never wrote to: the 6-pixel line from
    // (250, 102) ends at address 65535, and the step past it already moves the window to bank 1.
    std::uint16_t finalBank;
    // Two calls per bank selected, one for each window. A full fill at pitch 640 goes through
    // banks 0 to 4 and makes 10; at pitch 1024 the 480 rows span 491520 bytes, banks 0 to 7, and
    // make 16.
    std::uint32_t windowCalls;
};

class BankRun : public testing::TestWithParam<RunCase> {};

TEST_P(BankRun, CrossesBanksByTheCarry) {
    const RunCase& c = GetParam();
    ASSERT_TRUE(startDisplay(c.pitch, c.granularityKb));
    c.draw();
    EXPECT_EQ(display.currentBank, c.finalBank);
    EXPECT_EQ(adapterWindowCalls(), c.windowCalls);
    std::uint16_t position = static_cast<std::uint16_t>(c.finalBank * (64 / c.granularityKb));
    EXPECT_EQ(adapterWindowPosition(0), position);
    EXPECT_EQ(adapterWindowPosition(1), position);
}

// An image record: width 1 and height 1 as little-endian words, then the single pixel 9. Drawn at
// (255, 102) it fills address 65535, the last byte of bank 0.
std::uint8_t onePixel[5] = {1, 0, 1, 0, 9};

INSTANTIATE_TEST_SUITE_P(
    Runs, BankRun,
    testing::Values(
        RunCase{"HLineAcrossRow102", 640, 64, [] { drawHLine(250, 102, 12, 3); }, 1, 4},
        RunCase{"HLineEndingAtBankEnd", 640, 64, [] { drawHLine(250, 102, 6, 3); }, 1, 4},
        RunCase{"VLineEndingAtBankEnd", 640, 64, [] { drawVLine(0, 100, 3, 3); }, 1, 4},
        RunCase{"DrawingsInOneBankSelectItOnce", 640, 64,
                [] {
                    drawHLine(0, 1, 10, 3);
                    fillRect(5, 5, 10, 10, 3);
                    drawVLine(7, 20, 30, 3);
                },
                0, 2},
        RunCase{"PixelAtBankEndMovesOn", 640, 64,
                [] { drawImage(255, 102, reinterpret_cast<const Image*>(onePixel)); }, 1, 4},
        RunCase{"FullScreenFill", 640, 64, [] { fillRect(0, 0, 640, 480, 7); }, 4, 10},
        RunCase{"FullScreenFill4Kb", 640, 4, [] { fillRect(0, 0, 640, 480, 7); }, 4, 10},
        RunCase{"FullScreenFillPitch1024", 1024, 64, [] { fillRect(0, 0, 640, 480, 7); }, 7, 16},
        RunCase{"RowStepCarriesAfterLastRow", 1024, 64, [] { fillRect(0, 63, 640, 1, 7); }, 1, 4},
        RunCase{"VLineFromRow100", 640, 64, [] { drawVLine(0, 100, 10, 7); }, 1, 4},
        RunCase{"TwoPixelsOneBank", 640, 64,
                [] {
                    putPixel(1, 1, 2);
                    putPixel(600, 50, 2);
                },
                0, 2}),
    [](const auto& info) { return info.param.name; });

TEST(BankRun, VLineFromRow100PutsRowsWhereLinearAddressingDoes) {
    ASSERT_TRUE(startDisplay(640, 64));
    drawVLine(0, 100, 10, 0xEE);
    // Row 102 starts at 65280 in bank 0 and row 103 at 65920 in bank 1, so the line crosses on the
    // way. Two rows on either side show that it neither starts early nor runs on.
    for (std::uint32_t y = 98; y < 112; ++y) {
        EXPECT_EQ(screenByte(y * 640), y >= 100 && y < 110 ? 0xEE : 0) << "row " << y;
    }
}

TEST(BankRun, TwelveWideImageSplitsItsFirstRowAcrossBanks) {
    ASSERT_TRUE(startDisplay(640, 64));
    std::vector<std::uint8_t> record = {12, 0, 2, 0};
    for (int i = 0; i < 24; ++i) {
        record.push_back(static_cast<std::uint8_t>(i + 1));
    }
    // 102 * 640 + 250 = 65530, six bytes before the bank end, so pixels 1 to 6 and 7 to 12 land in
    // different banks. Row 103 continues at 66170, wholly in bank 1.
    drawImage(250, 102, reinterpret_cast<const Image*>(record.data()));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(screenByte(0xFFFA + i), i + 1);  // end of bank 0
        EXPECT_EQ(screenByte(0x10000 + i), i + 7); // start of bank 1
        EXPECT_EQ(screenByte(66170 + i), i + 13);  // row 103: offset 634 of bank 1
        EXPECT_EQ(screenByte(66176 + i), i + 19);
    }
}

} // namespace
