// The program's own routines run in this process on the headless host, for what a scripted run
// cannot reach: every byte of the key table, and the time readout far from its usual range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/intro.h"
#include "app/lifecycle.h"
#include "app/main_loop.h"
#include "gfx/palette.h"
#include "pc/adapter.h"
#include "pc/clock.h"
#include "pc/process.h"
#include "pc/trace.h"
#include "support/fixture_disk.h"

namespace {

std::vector<std::string> traced;
void recordEvent(const std::string& event) {
    traced.push_back(event);
}

int readout(int x) {
    const std::uint8_t* screen = videoMemory();
    const int pitch = adapterBytesPerScanLine();
    int tens = screen[436 * pitch + x + 1] - fixture::readoutDigitColour(0);
    int units = screen[436 * pitch + x + 16] - fixture::readoutDigitColour(0);
    return tens * 10 + units;
}

class InProcess : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        disk = new fixture::FixtureDisk();
        std::filesystem::current_path(disk->dir());
        pcInitialise();
        startUp();
        drawMainScreen();
        setPalette(mainPalette);
        traceSetSink(recordEvent);
    }
    static void TearDownTestSuite() {
        traceSetSink(nullptr);
        shutDown();
        runFinished = 1; // the exit routine has nothing left to do
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        delete disk;
    }
    static fixture::FixtureDisk* disk;
};
fixture::FixtureDisk* InProcess::disk = nullptr;

// Bytes outside the key table (break codes, prefixes, the main keyboard's + and -) do nothing:
// no call of the kit, no change of the volume, nothing drawn.
TEST_F(InProcess, UnlistedBytesDoNothing) {
    const std::set<int> listed = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43,
                                  0x44, 0x57, 0x58, 0x4E, 0x4A, 0x49, 0x51, 0x4B, 0x4D};
    std::vector<std::uint8_t> screen(videoMemory(), videoMemory() + 640 * 480);
    for (int code = 0; code < 256; ++code) {
        if (listed.count(code) != 0) {
            continue;
        }
        traced.clear();
        std::int16_t volume = masterVolume;
        runKeyCommand(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(traced.empty()) << "code " << code << ": " << traced.front();
        EXPECT_EQ(masterVolume, volume) << "code " << code;
    }
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), videoMemory()));
}

// The time readout shows two digits of the font: a clock set back shows 00:00, and from 100
// minutes of one song on the minutes stay at 99 while the seconds go on.
TEST_F(InProcess, TimeReadoutStaysInItsTwoDigits) {
    struct Case {
        std::int32_t elapsed;
        int minutes;
        int seconds;
    };
    const Case cases[] = {{0, 0, 0},        {59, 0, 59},   {61, 1, 1},
                          {5999, 99, 59},   {6000, 99, 0}, {6001, 99, 1},
                          {200000, 99, 20}, {-1, 0, 0},    {-3600, 0, 0}};
    std::int32_t started = songStartTime;
    for (const Case& c : cases) {
        songStartTime = calendarSeconds() - c.elapsed;
        mainLoopPass();
        EXPECT_EQ(readout(529), c.minutes) << "elapsed " << c.elapsed;
        EXPECT_EQ(readout(573), c.seconds) << "elapsed " << c.elapsed;
    }
    songStartTime = started;
}

} // namespace
