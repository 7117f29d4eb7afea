/*
 * Checks that a screen dump follows the scan-line length the adapter was configured with. Video
 * memory is filled through the bank window with bytes that depend on their linear address, so a
 * row taken from the wrong place shows. The adapter must be configured before the mode is set, and
 * the window function is read from the mode information before any bank can be moved.
 */
#include <gtest/gtest.h>

#include "host/sim/capture.h"
#include "pc/adapter.h"
#include "pc/bios.h"
#include "pc/dac.h"
#include "pc/little_endian.h"
#include "pc/ports.h"

namespace {

class DumpPitch : public testing::TestWithParam<std::uint16_t> {};

// Row y of the dump is the 640 bytes at y * pitch; rows an adapter puts past video memory are 0.
TEST_P(DumpPitch, TakesEachRowFromItsScanLine) {
    AdapterParameters parameters;
    parameters.bytesPerScanLine = GetParam();
    adapterConfigure(parameters);
    Registers registers;
    registers.ax = kVbeSetMode;
    registers.bx = 0x101;
    videoInterrupt(registers);
    ASSERT_EQ(registers.ax, kVbeSuccess);
    std::uint8_t info[256] = {};
    Registers query;
    query.ax = kVbeReturnModeInfo;
    query.cx = 0x101;
    query.esdi = info;
    videoInterrupt(query);
    const std::uint32_t windowFunction = readLe32(info + 12);
    // Fill all of video memory with a pattern through the window, bank by bank.
    for (std::uint16_t bank = 0; bank < 16; ++bank) {
        Registers move;
        move.dx = bank;
        farCall(windowFunction, move);
        std::uint8_t* window = realModePointer(kVideoSegment, 0);
        for (std::size_t k = 0; k < kWindowBytes; ++k) {
            // The remainder by 251 keeps banks from looking alike, and adding 1 keeps 0 for bytes
            // past the memory: bank 1 starts with 65536 % 251 + 1 = 26.
            window[k] = static_cast<std::uint8_t>((bank * kWindowBytes + k) % 251 + 1);
        }
    }
    dacReset();
    // One data write after the index sets just the red of entry 255; green stays 0 from the reset.
    outPort(kDacWriteIndex, 255);
    outPort(kDacData, 63);
    const std::vector<std::uint8_t> dump = captureDump();
    ASSERT_EQ(dump.size(), kDumpBytes);
    for (std::size_t y = 0; y < 480; ++y) {
        for (std::size_t x = 0; x < 640; x += 13) {
            // At a pitch of 4096, row 256 starts at 1048576, the end of the 16 banks, so it and
            // the rows below are expected as 0.
            const std::size_t linear = y * GetParam() + x;
            const std::uint8_t expected =
                linear < kVideoMemoryBytes ? static_cast<std::uint8_t>(linear % 251 + 1) : 0;
            ASSERT_EQ(dump[y * 640 + x], expected) << x << "," << y;
        }
    }
    EXPECT_EQ(dump[640 * 480 + 255 * 3], 63);
    EXPECT_EQ(dump[640 * 480 + 255 * 3 + 1], 0);
}

INSTANTIATE_TEST_SUITE_P(Pitches, DumpPitch, testing::Values<std::uint16_t>(640, 1024, 2048, 4096));

} // namespace
