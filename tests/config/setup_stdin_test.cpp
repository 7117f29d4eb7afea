// soundRunSetup without a terminal: keys from standard input, end of input is Esc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "fake_host.h"
#include "sound/config.h"

namespace {

// Runs soundRunSetup with stdin reading the given bytes through a pipe.
std::uint16_t runSetupOn(const std::string& input) {
    // All the input is written before the dialog starts reading, so it has to fit in the pipe's
    // buffer; the cases are a few dozen bytes at most.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        // 99 is neither 0 nor 1, the results the cases expect, so a failed pipe or a short write
        // fails the test.
        return 99;
    }
    const ssize_t written = write(pipeEnds[1], input.data(), input.size());
    // With the write end closed, the dialog reads end of input after the last byte instead of
    // waiting for more.
    close(pipeEnds[1]);
    const int savedStdin = dup(STDIN_FILENO);
    dup2(pipeEnds[0], STDIN_FILENO);
    close(pipeEnds[0]);
    const std::uint16_t result = soundRunSetup();
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    return written == static_cast<ssize_t>(input.size()) ? result : 99;
}

struct StdinCase {
    const char* name;
    bool audioOpens;
    std::string input;
    std::uint16_t result;
    // What soundConfig must hold afterwards, on a cancel too: answers given before it stay, as in
    // EndOfInputInAListCancels with port 0x220 set and result 0.
    SoundConfig config;
};

class SetupStdinTest : public ::testing::TestWithParam<StdinCase> {
  protected:
    void SetUp() override {
        // The reset makes audio available again and picks standard input, so it has to come before
        // the line that turns audio off.
        fakeHostReset();
        fakeHost().audioAvailable = false; // only No Sound is found unless a case says so
        soundSetDefaults();
    }
    void TearDown() override { fakeHost().audioAvailable = false; }
};

TEST_P(SetupStdinTest, AnswersFromTheKeysGiven) {
    const StdinCase& c = GetParam();
    fakeHost().audioAvailable = c.audioOpens;
    EXPECT_EQ(runSetupOn(c.input), c.result);
    EXPECT_EQ(soundConfig.deviceNumber, c.config.deviceNumber);
    EXPECT_EQ(soundConfig.cardType, c.config.cardType);
    EXPECT_EQ(soundConfig.ioPort, c.config.ioPort);
    EXPECT_EQ(soundConfig.irqNumber, c.config.irqNumber);
    EXPECT_EQ(soundConfig.dmaChannel, c.config.dmaChannel);
    EXPECT_EQ(soundConfig.mixingRate, c.config.mixingRate);
    EXPECT_EQ(soundConfig.outputMode, c.config.outputMode);
}

const SoundConfig kDefaults;
const SoundConfig kNoSound = {4, 1, 0xFFFF, -1, -1, 44100, 0};

// In UpAndOtherEntries the port is typed as 2, X, Backspace, 4, 0, which gives 0x240. Its string
// is split after \x08 because the digits 40 would otherwise be read as part of that hex escape.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SetupStdinTest,
    ::testing::Values(
        StdinCase{"EmptyInputCancels", true, "", 0, kDefaults},
        StdinCase{"EscCancels", true, "\x1b", 0, kDefaults},
        StdinCase{"EnterPicksTheOnlyDeviceFound", false, "\r", 1, kNoSound},
        StdinCase{"DownToNoSound", true, "\x1b[B\n", 1, kNoSound},
        StdinCase{"DetectedBlasterAsItIs", true, "\r\r\r\r\r\r", 1, {3, 5, 0x220, 5, 1, 44100, 9}},
        StdinCase{"UpAndOtherEntries",
                  true,
                  "\x1b[A\r\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\r2X\x08"
                  "40\r\r\r\x1b[B\r22222\r\x1b[B\r",
                  1,
                  {3, 4, 0x240, 5, 1, 22222, 10}},
        StdinCase{"EndOfInputInAListCancels", true, "\r\r", 0, {3, 5, 0x220, -1, -1, 44100, 0}},
        // The end of input is Esc in the field (unchanged, goes on), then Esc in the IRQ list.
        StdinCase{"EndOfInputInAFieldGoesOnThenCancels",
                  true,
                  "\r\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\r2",
                  0,
                  {3, 5, 0xFFFF, -1, -1, 44100, 0}},
        StdinCase{"LoneEscBeforeOtherBytesIsEsc", true, "\x1b[C", 0, kDefaults}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetupStdinCloseTest, ACloseRequestCancels) {
    fakeHost().setupUsesTerminal = false;
    // Raised before the dialog starts, so the Enter already in the pipe must not count as an
    // answer; the flag is global and is lowered again afterwards.
    fakeCloseRequested = 1;
    soundSetDefaults();
    EXPECT_EQ(runSetupOn("\r"), 0);
    fakeCloseRequested = 0;
}

} // namespace
