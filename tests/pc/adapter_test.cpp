/*
 * Exercises the simulated display adapter the way a program does: through registers passed to
 * videoInterrupt, far calls to the window function that the mode information names, and bytes at
 * real-mode segments. The effects are then compared with videoMemory, textMemory and the adapter's
 * counters. Window A decides what segment 0xA000 shows, while window B only keeps a position.
 * Adapter and fake host are global, so the AdapterTest fixture resets and configures them before
 * each test, and tests on plain parameter fixtures that change them do it themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "fake_host.h"
#include "pc/adapter.h"
#include "pc/bios.h"
#include "pc/little_endian.h"

namespace {

// The result is the status that comes back in AX. The two mode functions take the mode in
// different registers: setting a mode reads it from BX, mode information from CX. That is why
// callers pass 0x101 sometimes third and sometimes fourth.
std::uint16_t callVbe(std::uint16_t function, std::uint8_t* block = nullptr, std::uint16_t bx = 0,
                      std::uint16_t cx = 0) {
    Registers registers;
    registers.ax = function;
    registers.bx = bx;
    registers.cx = cx;
    registers.esdi = block;
    videoInterrupt(registers);
    return registers.ax;
}

// Takes the address from offset 12 of the mode block, as a program would, instead of assuming one.
// Mode 0x101 must be in the configured list, or the call fails.
std::uint32_t windowFunctionAddress() {
    std::array<std::uint8_t, 256> info{};
    EXPECT_EQ(callVbe(kVbeReturnModeInfo, info.data(), 0, 0x101), kVbeSuccess);
    return readLe32(info.data() + 12);
}

// BH chooses between setting and getting, BL is the window, 0 for A and 1 for B. The position
// counts granularity units, not bytes.
void moveWindow(std::uint32_t function, int window, std::uint16_t position) {
    Registers registers;
    registers.bx = static_cast<std::uint16_t>(kVbeWindowFunctionSet | window);
    registers.dx = position;
    farCall(function, registers);
    EXPECT_EQ(registers.ax, kVbeSuccess);
}

class AdapterTest : public testing::Test {
  protected:
    // The default parameters hold for tests that do not call configure. A test that does replaces
    // them as a whole.
    void SetUp() override {
        fakeHostReset();
        adapterConfigure(AdapterParameters{});
    }
    void configure(const AdapterParameters& parameters) { adapterConfigure(parameters); }
};

TEST_F(AdapterTest, ControllerInfoGivesSignatureVersionAndModeList) {
    AdapterParameters parameters;
    // The modes are out of numeric order, so the checks below also show that the adapter keeps the
    // order it was given.
    parameters.modes = {0x105, 0x100, 0x101};
    configure(parameters);
    std::array<std::uint8_t, 256> info;
    // The fill makes a byte the call leaves untouched visible: the last one has to change from
    // 0xAA to 0.
    info.fill(0xAA);
    ASSERT_EQ(callVbe(kVbeReturnControllerInfo, info.data()), kVbeSuccess);
    EXPECT_EQ(std::memcmp(info.data(), "VESA", 4), 0);
    EXPECT_EQ(readLe16(info.data() + 4), 0x0102);
    EXPECT_EQ(info[255], 0) << "all 256 bytes are the block's";
    // The far pointer keeps its segment in the high word and its offset in the low word. The list
    // behind it has two bytes per mode, so the end mark 0xFFFF follows three modes at offset 6.
    const std::uint8_t* list = farPointer(readLe32(info.data() + 14));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(readLe32(info.data() + 14) >> 16, 0xC000u) << "the list lives in the adapter's ROM";
    EXPECT_EQ(readLe16(list), 0x105);
    EXPECT_EQ(readLe16(list + 2), 0x100);
    EXPECT_EQ(readLe16(list + 4), 0x101);
    EXPECT_EQ(readLe16(list + 6), 0xFFFF);
    const char* oem = reinterpret_cast<const char*>(farPointer(readLe32(info.data() + 6)));
    ASSERT_NE(oem, nullptr);
    EXPECT_GT(std::strlen(oem), 0u);
}

TEST_F(AdapterTest, EmptyModeListHoldsOnlyTheEnd) {
    AdapterParameters parameters;
    parameters.modes = {};
    configure(parameters);
    std::array<std::uint8_t, 256> info{};
    ASSERT_EQ(callVbe(kVbeReturnControllerInfo, info.data()), kVbeSuccess);
    EXPECT_EQ(readLe16(farPointer(readLe32(info.data() + 14))), 0xFFFF);
    // The adapter can do mode 0x101, as other tests show, but refuses it when it is not listed.
    EXPECT_NE(callVbe(kVbeSetMode, nullptr, 0x101), kVbeSuccess);
}

struct VbeFailureCase {
    const char* name;
    AdapterParameters parameters;
    bool displayAvailable;
    std::uint16_t function;
    std::uint16_t mode;
};

class VbeFailure : public testing::TestWithParam<VbeFailureCase> {};

TEST_P(VbeFailure, AnswersOtherThan004Fh) {
    // This fixture has no SetUp of its own, so the test puts host and adapter into a known state
    // itself.
    fakeHostReset();
    adapterConfigure(GetParam().parameters);
    fakeHost().displayAvailable = GetParam().displayAvailable;
    std::array<std::uint8_t, 256> block{};
    const std::uint16_t ax =
        callVbe(GetParam().function, block.data(), GetParam().mode, GetParam().mode);
    EXPECT_NE(ax, kVbeSuccess);
    if (GetParam().function == kVbeSetMode) {
        // A refused mode set must not take effect halfway: the adapter stays in text.
        EXPECT_EQ(adapterVideoMode(), VideoMode::Text);
    }
}

AdapterParameters withoutVbe() {
    AdapterParameters p;
    p.vbePresent = false;
    return p;
}
AdapterParameters refusing(bool setMode, bool modeInfo) {
    AdapterParameters p;
    p.setModeRefused = setMode;
    p.modeInfoRefused = modeInfo;
    return p;
}
// The given list replaces the default one, so a mode left out of it counts as unsupported.
AdapterParameters listing(std::vector<std::uint16_t> modes) {
    AdapterParameters p;
    p.modes = std::move(modes);
    return p;
}

// The last case is mode 0x101 with bit 14 set, which asks for a linear frame buffer. Plain 0x101
// succeeds under the same parameters, so that bit alone causes the refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, VbeFailure,
    testing::Values(
        VbeFailureCase{"NoVbeInfo", withoutVbe(), true, kVbeReturnControllerInfo, 0},
        VbeFailureCase{"NoDisplayInfo", AdapterParameters{}, false, kVbeReturnControllerInfo, 0},
        VbeFailureCase{"NoVbeSetMode", withoutVbe(), true, kVbeSetMode, 0x101},
        VbeFailureCase{"NoVbeModeInfo", withoutVbe(), true, kVbeReturnModeInfo, 0x101},
        VbeFailureCase{"SetModeRefused", refusing(true, false), true, kVbeSetMode, 0x101},
        VbeFailureCase{"ModeInfoRefused", refusing(false, true), true, kVbeReturnModeInfo, 0x101},
        VbeFailureCase{"SetUnlistedMode", listing({0x100, 0x103}), true, kVbeSetMode, 0x101},
        VbeFailureCase{"InfoOfUnlistedMode", listing({0x100}), true, kVbeReturnModeInfo, 0x101},
        VbeFailureCase{"SetUnmodelledMode", AdapterParameters{}, true, kVbeSetMode, 0x103},
        VbeFailureCase{"SetLinearFrameBuffer", AdapterParameters{}, true, kVbeSetMode, 0x4101}),
    [](const testing::TestParamInfo<VbeFailureCase>& info) { return info.param.name; });

TEST_F(AdapterTest, ModeInfoHasVbeLayout) {
    AdapterParameters parameters;
    parameters.windowGranularityKb = 4;
    // The value differs from the 640 bytes a row of pixels needs, so a scan line worked out from
    // the width would fail the check.
    parameters.bytesPerScanLine = 1024;
    configure(parameters);
    std::array<std::uint8_t, 256> info;
    info.fill(0xAA);
    ASSERT_EQ(callVbe(kVbeReturnModeInfo, info.data(), 0, 0x101), kVbeSuccess);
    EXPECT_EQ(readLe16(info.data() + 0) & 0x11, 0x11) << "supported graphics mode";
    EXPECT_EQ(info[2] & 0x07, 0x07) << "window A relocatable, readable, writable";
    EXPECT_EQ(readLe16(info.data() + 4), 4) << "WinGranularity";
    EXPECT_EQ(readLe16(info.data() + 6), 64) << "WinSize";
    EXPECT_EQ(readLe16(info.data() + 8), 0xA000) << "WinASegment";
    EXPECT_EQ(readLe16(info.data() + 16), 1024) << "BytesPerScanLine";
    EXPECT_EQ(readLe16(info.data() + 18), 640);
    EXPECT_EQ(readLe16(info.data() + 20), 480);
    EXPECT_EQ(info[25], 8) << "bits per pixel";
    EXPECT_EQ(info[27], 4) << "packed pixel";
    EXPECT_EQ(info[255], 0);
    Registers registers;
    registers.bx = 0x0000;
    // With BX 0 this sets window A to unit 1, which at this granularity is 4 KB into video memory.
    registers.dx = 1;
    const std::uint32_t function = readLe32(info.data() + 12);
    EXPECT_NE(farPointer(function), nullptr) << "WinFuncPtr points into the ROM";
    farCall(function, registers);
    EXPECT_EQ(registers.ax, kVbeSuccess);
    EXPECT_EQ(adapterWindowPosition(0), 1);
}

TEST_F(AdapterTest, SetModeClearsMemoryAndResetsWindows) {
    const std::uint32_t function = windowFunctionAddress();
    // Both windows are moved and a byte is written first, so the mode set has positions to reset
    // and memory to clear.
    moveWindow(function, 0, 3);
    moveWindow(function, 1, 3);
    realModePointer(kVideoSegment, 5)[0] = 0x77;
    const int changes = fakeHost().videoModeChanges;
    ASSERT_EQ(callVbe(kVbeSetMode, nullptr, 0x101), kVbeSuccess);
    EXPECT_EQ(adapterVideoMode(), VideoMode::Graphics640x480);
    EXPECT_EQ(fakeHost().videoModeChanges, changes + 1);
    EXPECT_EQ(adapterWindowPosition(0), 0);
    EXPECT_EQ(adapterWindowPosition(1), 0);
    // A mode set starts this count again, so the two moves above no longer appear in it.
    EXPECT_EQ(adapterWindowCalls(), 0u);
    for (std::size_t i = 0; i < kVideoMemoryBytes; ++i) {
        ASSERT_EQ(videoMemory()[i], 0) << i;
    }
    // With window A back at position 0, the segment begins where video memory begins.
    EXPECT_EQ(realModePointer(kVideoSegment, 0), videoMemory());
}

TEST_F(AdapterTest, WindowCallsAndMovesAreCounted) {
    ASSERT_EQ(callVbe(kVbeSetMode, nullptr, 0x101), kVbeSuccess);
    const std::uint32_t function = windowFunctionAddress();
    // The count of calls is zero after a mode set and can be compared outright. Moves are compared
    // with a value taken here, since the mode set does not promise zero for them.
    const std::uint64_t moves = adapterWindowMoves();
    moveWindow(function, 0, 2);
    moveWindow(function, 1, 2);
    EXPECT_EQ(adapterWindowCalls(), 2u);
    EXPECT_EQ(adapterWindowMoves(), moves + 2);
    EXPECT_EQ(adapterWindowPosition(1), 2);
    Registers get;
    get.bx = 0x0100; // BH 1: get the position of window A
    farCall(function, get);
    EXPECT_EQ(get.ax, kVbeSuccess);
    EXPECT_EQ(get.dx, 2);
}

struct BlockCase {
    const char* name;
    std::uint16_t granularityKb;
    std::uint16_t from, to;           // window A's positions before and after the move
    std::vector<std::size_t> stamped; // the blocks the move marks
};

// A block is 64 KB, and the window is as long as a block. In 4 KB steps, position 1 covers bytes
// 4096 to 69631, in blocks 0 and 1, and position 20 covers 81920 to 147455, in blocks 1 and 2, so
// the move marks three blocks. Position 16 in 64 KB steps starts at 1 MB, where video memory ends,
// and reaches no block.
const BlockCase kBlockCases[] = {
    {"a whole bank to another", 64, 0, 2, {0, 2}},
    {"to the same bank", 64, 3, 3, {3}},
    {"4 KB steps straddle two blocks", 4, 1, 20, {0, 1, 2}},
    {"to the last bank", 64, 14, 15, {14, 15}},
    {"past video memory: only the bank it leaves", 64, 15, 16, {15}},
};

TEST_F(AdapterTest, BlocksTellWhenWindowAReachedIntoThem) {
    for (const BlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.name);
        AdapterParameters parameters;
        parameters.windowGranularityKb = c.granularityKb;
        configure(parameters);
        ASSERT_EQ(callVbe(kVbeSetMode, nullptr, 0x101), kVbeSuccess);
        // The count of moves serves as a clock: a block's mark is compared with it to tell whether
        // the window reached the block before or after a given moment.
        const std::uint64_t modeSet = adapterWindowMoves();
        for (std::size_t block = 0; block < kVideoBlocks; ++block) {
            EXPECT_EQ(adapterBlockMappedUntil(block), modeSet)
                << "a mode set marks block " << block;
        }
        const std::uint32_t function = windowFunctionAddress();
        moveWindow(function, 0, c.from);
        // Taken after window A has arrived at its first position, so the marks of that arrival do
        // not count as new.
        const std::uint64_t before = adapterWindowMoves();
        // At 64 KB this is block 7, which no case expects, so a mark left by window B would show.
        moveWindow(function, 1, 7); // window B maps nothing
        moveWindow(function, 0, c.to);
        for (std::size_t block = 0; block < kVideoBlocks; ++block) {
            const bool stamped =
                std::find(c.stamped.begin(), c.stamped.end(), block) != c.stamped.end();
            EXPECT_EQ(adapterBlockMappedUntil(block) > before, stamped) << "block " << block;
        }
    }
    // An index just past the last block is answered with 0.
    EXPECT_EQ(adapterBlockMappedUntil(kVideoBlocks), 0u) << "no block past video memory";
}

TEST_F(AdapterTest, FarCallElsewhereDoesNothing) {
    const std::uint32_t function = windowFunctionAddress();
    Registers registers;
    registers.ax = 0x1234;
    registers.dx = 9;
    // Neither one byte past the entry point nor the start of the video segment is a function of
    // the adapter. AX keeps its 0x1234, so not even a status is returned.
    farCall(function + 1, registers);
    farCall(0xA0000000u, registers);
    EXPECT_EQ(registers.ax, 0x1234);
    EXPECT_EQ(adapterWindowPosition(0), 0);
    EXPECT_EQ(adapterWindowCalls(), 0u);
}

class WindowMapping : public testing::TestWithParam<std::uint16_t> {};

// Window A at position p shows linear p * granularity; a byte written through it lands there and
// reads back through any other position that covers it.
TEST_P(WindowMapping, ShowsPositionTimesGranularity) {
    fakeHostReset();
    AdapterParameters parameters;
    parameters.windowGranularityKb = GetParam();
    adapterConfigure(parameters);
    ASSERT_EQ(callVbe(kVbeSetMode, nullptr, 0x101), kVbeSuccess);
    const std::uint32_t function = windowFunctionAddress();
    const std::size_t granularity = std::size_t{GetParam()} * 1024;
    // The number of positions that make up 64 KB: 64 at 1 KB granularity, 1 at 64 KB. Bank 15 is
    // therefore position 960 in the first case and 15 in the second.
    const std::uint16_t unitsPerBank = static_cast<std::uint16_t>(65536 / granularity);
    for (std::uint16_t bank = 0; bank < 16; ++bank) {
        moveWindow(function, 0, static_cast<std::uint16_t>(bank * unitsPerBank));
        // The pointer is asked for again after each move because the address it gives follows
        // window A.
        std::uint8_t* window = realModePointer(kVideoSegment, 0);
        // First and last bytes get values from separate ranges, 0x10 to 0x1F and 0x80 to 0x8F, so
        // a byte that lands in the wrong bank or at the wrong end is noticed.
        window[0] = static_cast<std::uint8_t>(0x10 + bank);
        window[0xFFFF] = static_cast<std::uint8_t>(0x80 + bank);
    }
    // Memory is checked only after all banks are written, so a later bank that overwrote an
    // earlier one would be found.
    for (std::uint16_t bank = 0; bank < 16; ++bank) {
        ASSERT_EQ(videoMemory()[bank * 65536], 0x10 + bank) << "bank " << bank;
        ASSERT_EQ(videoMemory()[bank * 65536 + 0xFFFF], 0x80 + bank) << "bank " << bank;
    }
    // One granularity unit further on, offset 0 shows what was at offset granularity.
    moveWindow(function, 0, 1);
    EXPECT_EQ(realModePointer(kVideoSegment, 0), videoMemory() + granularity);
    // The first byte of bank 1, 0x11, now lies one unit closer to the window's start. With 4 KB
    // units it is at offset 61440, since 4096 + 61440 is 65536.
    if (granularity < 65536) {
        EXPECT_EQ(
            realModePointer(kVideoSegment, static_cast<std::uint16_t>(65536 - granularity))[0],
            0x11);
    }
}

INSTANTIATE_TEST_SUITE_P(Granularities, WindowMapping,
                         testing::Values<std::uint16_t>(1, 2, 4, 8, 16, 32, 64));

TEST_F(AdapterTest, BankCrossingRunLandsOnBothSides) {
    ASSERT_EQ(callVbe(kVbeSetMode, nullptr, 0x101), kVbeSuccess);
    const std::uint32_t function = windowFunctionAddress();
    // Row 102 from x = 250 to 261: six bytes at the end of bank 0, six at the start of bank 1.
    const std::size_t start = 102 * 640 + 250;
    // The run starts at 102 * 640 + 250 = 65530 and ends at 65541, so the bank changes at x = 256.
    std::size_t linear = start;
    for (int x = 250; x <= 261; ++x, ++linear) {
        // The high part of the address is used directly as the position, which is right only for
        // 64 KB units. The low sixteen bits become the offset and return to 0 at the crossing.
        const std::uint16_t bank = static_cast<std::uint16_t>(linear >> 16);
        moveWindow(function, 0, bank);
        moveWindow(function, 1, bank);
        realModePointer(kVideoSegment, static_cast<std::uint16_t>(linear))[0] =
            static_cast<std::uint8_t>(x);
    }
    for (int x = 250; x <= 261; ++x) {
        EXPECT_EQ(videoMemory()[102 * 640 + x], static_cast<std::uint8_t>(x));
    }
    EXPECT_EQ(videoMemory()[65535], 255);
    // This pixel is x = 256, which stored in a byte is 0.
    EXPECT_EQ(videoMemory()[65536], 0);
    EXPECT_EQ(adapterWindowPosition(0), 1);
}

struct OutOfRangeCase {
    std::uint16_t granularityKb;
    std::uint16_t position;
    std::size_t firstOutsideOffset; // window offsets from here on are beyond video memory
};

class OutOfRangeWindow : public testing::TestWithParam<OutOfRangeCase> {};

TEST_P(OutOfRangeWindow, ReadsFFAndDropsWrites) {
    fakeHostReset();
    AdapterParameters parameters;
    parameters.windowGranularityKb = GetParam().granularityKb;
    adapterConfigure(parameters);
    ASSERT_EQ(callVbe(kVbeSetMode, nullptr, 0x101), kVbeSuccess);
    const std::uint32_t function = windowFunctionAddress();
    moveWindow(function, 0, GetParam().position);
    std::uint8_t* window = realModePointer(kVideoSegment, 0);
    // Each outside byte is read before it is overwritten: it must be 0xFF now, and the 0x11 put
    // over it must be gone after the next move.
    for (std::size_t offset = GetParam().firstOutsideOffset; offset < kWindowBytes; ++offset) {
        ASSERT_EQ(window[offset], 0xFF) << offset;
        window[offset] = 0x11;
    }
    for (std::size_t offset = 0; offset < GetParam().firstOutsideOffset; ++offset) {
        window[offset] = 0x22;
    }
    moveWindow(function, 0, GetParam().position); // the guard comes back at the next move
    window = realModePointer(kVideoSegment, 0);
    for (std::size_t offset = GetParam().firstOutsideOffset; offset < kWindowBytes; ++offset) {
        ASSERT_EQ(window[offset], 0xFF) << offset;
    }
    for (std::size_t offset = 0; offset < GetParam().firstOutsideOffset; ++offset) {
        ASSERT_EQ(window[offset], 0x22) << offset;
    }
    // Nothing of video memory was lost to the writes past its end.
    for (std::size_t i = 0; i < kVideoMemoryBytes; ++i) {
        // The product starts as size_t because it can exceed an int: position 0xFFFF at 64 KB is
        // byte 4294901760.
        const std::size_t windowStart =
            std::size_t{GetParam().position} * GetParam().granularityKb * 1024;
        // When the whole window is outside, this range is empty and every byte of video memory
        // must still be 0 from the mode set.
        const bool written = i >= windowStart && i < windowStart + GetParam().firstOutsideOffset;
        ASSERT_EQ(videoMemory()[i], written ? 0x22 : 0) << i;
    }
}

// Video memory is 1 MB. Position 248 in 4 KB units starts at 1015808, which leaves 32768 bytes
// inside, and position 1023 in 1 KB units leaves the last 1024.
INSTANTIATE_TEST_SUITE_P(Cases, OutOfRangeWindow,
                         testing::Values(OutOfRangeCase{64, 16, 0},     // just past the end
                                         OutOfRangeCase{64, 0xFFFF, 0}, // far past the end
                                         OutOfRangeCase{4, 248, 32768}, // half the window inside
                                         OutOfRangeCase{1, 1023, 1024}, // one KB inside
                                         OutOfRangeCase{4, 0xFFFF, 0}));

TEST_F(AdapterTest, TextModeClearsTextMemoryAndHomesCursor) {
    ASSERT_EQ(callVbe(kVbeSetMode, nullptr, 0x101), kVbeSuccess);
    textMemory()[0] = 'X';
    // The last byte of the screen: 80 columns by 25 rows, two bytes per cell, make 4000.
    textMemory()[3999] = 0x4F;
    Registers cursor;
    cursor.ax = kBiosSetCursorPosition << 8;
    // Row 5, column 7, so a cursor that is not moved home would be noticed.
    cursor.dx = (5 << 8) | 7;
    videoInterrupt(cursor);
    const int changes = fakeHost().videoModeChanges;
    Registers setMode;
    setMode.ax = kBiosSetVideoMode << 8 | kTextMode80x25;
    videoInterrupt(setMode);
    EXPECT_EQ(adapterVideoMode(), VideoMode::Text);
    EXPECT_EQ(fakeHost().videoModeChanges, changes + 1);
    // Each cell is a character byte followed by its colours: a blank, and light grey on black.
    for (std::size_t i = 0; i < kTextMemoryBytes; i += 2) {
        ASSERT_EQ(textMemory()[i], 0x20) << i;
        ASSERT_EQ(textMemory()[i + 1], 0x07) << i;
    }
    EXPECT_EQ(textCursorRow(), 0);
    EXPECT_EQ(textCursorColumn(), 0);
}

// The one way the program and the kit go back to text: mode 3 with its memory cleared.
TEST_F(AdapterTest, BiosSetTextModeLeavesGraphicsForClearedModeThree) {
    ASSERT_EQ(callVbe(kVbeSetMode, nullptr, 0x101), kVbeSuccess);
    textMemory()[0] = 'X';
    textMemory()[1] = 0x4F;
    biosSetTextMode();
    EXPECT_EQ(adapterVideoMode(), VideoMode::Text);
    EXPECT_EQ(textMemory()[0], 0x20);
    EXPECT_EQ(textMemory()[1], 0x07);
}

TEST_F(AdapterTest, CursorTakesRowFromDhColumnFromDl) {
    Registers cursor;
    cursor.ax = kBiosSetCursorPosition << 8;
    cursor.dx = (23 << 8) | 0;
    videoInterrupt(cursor);
    EXPECT_EQ(textCursorRow(), 23);
    EXPECT_EQ(textCursorColumn(), 0);
    // Column 79 cannot be a row on a 25-row screen, so exchanged halves of DX would be noticed.
    cursor.dx = (2 << 8) | 79;
    videoInterrupt(cursor);
    EXPECT_EQ(textCursorRow(), 2);
    EXPECT_EQ(textCursorColumn(), 79);
}

struct PointerCase {
    std::uint16_t segment;
    std::uint16_t offset;
    bool valid;
};

class RealModePointer : public testing::TestWithParam<PointerCase> {};

TEST_P(RealModePointer, CoversOnlyModelledMemory) {
    EXPECT_EQ(realModePointer(GetParam().segment, GetParam().offset) != nullptr, GetParam().valid);
    // Packed with the segment in the high word, 0xB800:3999 is 0xB8000F9F.
    const std::uint32_t far = (std::uint32_t{GetParam().segment} << 16) | GetParam().offset;
    // For places that are not modelled both functions must agree on null.
    EXPECT_EQ(farPointer(far), realModePointer(GetParam().segment, GetParam().offset));
}

// Text memory ends after 4000 bytes, so 3999 is its last valid offset. The video segment is valid
// over all 64 KB, the ROM only in part.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealModePointer,
    testing::Values(PointerCase{0xA000, 0, true}, PointerCase{0xA000, 0xFFFF, true},
                    PointerCase{0xB800, 0, true}, PointerCase{0xB800, 3999, true},
                    PointerCase{0xB800, 4000, false}, PointerCase{0xC000, 0, true},
                    PointerCase{0xC000, 0xF000, false}, PointerCase{0x0000, 0, false},
                    PointerCase{0xB000, 0, false}));

TEST_F(AdapterTest, TextMemoryIsB800) {
    EXPECT_EQ(realModePointer(kTextSegment, 0), textMemory());
    // One row takes 160 bytes, 80 cells of two, so this is the start of the second row.
    EXPECT_EQ(realModePointer(kTextSegment, 160), textMemory() + 160);
}

} // namespace
