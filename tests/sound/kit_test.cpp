/*
 * Covers the kit's start and close, the frame timer and the divide trap, all of which work through
 * interrupt vectors. The tests raise interrupts by hand, so time moves only when they say so and
 * results do not depend on the machine's speed. Paths that end the program run in child processes
 * and are judged by exit status and stderr. The fixture stops the timer and closes the kit around
 * each test, but vectors a test sets itself are put back by that test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_fixture.h"
#include "pc/ports.h"
#include "pc/process.h"
#include "pc/timer.h"
#include "pc/vectors.h"
#include "sound/errors.h"
#include "support/mod_writer.h"

namespace {

using SoundInitTest = KitTest;

TEST_F(SoundInitTest, TakesTheTimerVectorAndGivesItBackOnce) {
    const InterruptRoutine bios = getInterruptVector(kTimerVector);
    soundConfig.deviceNumber = kDeviceSoundBlaster;
    soundInit();
    EXPECT_NE(getInterruptVector(kTimerVector), bios);
    EXPECT_TRUE(fakeHost().audioOpen);
    EXPECT_EQ(fakeHost().format.rateHz, 44100u);
    // Taken after the start, so that closes made by the probe do not count and the checks below
    // can ask for exactly one more.
    const int closesBefore = fakeHost().audioCloses; // detection's probe

    soundClose();
    EXPECT_EQ(getInterruptVector(kTimerVector), bios);
    EXPECT_FALSE(fakeHost().audioOpen);
    EXPECT_EQ(fakeHost().audioCloses, closesBefore + 1);

    // A repeat does nothing, even after someone else took the vector.
    const InterruptRoutine other = [] {};
    // Stands for another program's routine: a second close that restored its saved vector again
    // would overwrite it.
    setInterruptVector(kTimerVector, other);
    soundClose();
    EXPECT_EQ(getInterruptVector(kTimerVector), other);
    EXPECT_EQ(fakeHost().audioCloses, closesBefore + 1);
    // The repeated close rightly left the vector alone, so the test has to put the first routine
    // back for later tests in this process.
    setInterruptVector(kTimerVector, bios);
}

TEST_F(SoundInitTest, NoSoundOpensNoOutput) {
    soundConfig.deviceNumber = kDeviceNoSound;
    soundInit();
    // Zero opens also shows that naming the device skips the probe of the host output.
    EXPECT_EQ(fakeHost().audioOpens, 0);
    soundClose();
    EXPECT_EQ(fakeHost().audioCloses, 0);
}

// That soundInit returns is part of the check, since a failed start would end the process. Only
// detection falls back in this way; a device named in the configuration fails when the output is
// missing.
TEST_F(SoundInitTest, DetectionFallsBackToNoSound) {
    fakeHost().audioAvailable = false;
    soundInit(); // the defaults: detect
    EXPECT_FALSE(fakeHost().audioOpen);
    soundClose();
}

using SoundInitDeathTest = KitTest;

// Each start happens in a child, so the parent's kit stays closed and the next case needs no
// soundClose. The first two cases pass the checks of the configuration and fail at the output; the
// others are refused for their device, model or rate.
TEST_F(SoundInitDeathTest, ConfigurationsThatCannotStartEndWithTheirMessage) {
    const struct {
        const char* what;
        std::int16_t device;
        std::int16_t cardType;
        std::uint16_t rate;
        bool hostOutput;
        const char* message;
    } cases[] = {
        {"blaster without output", kDeviceSoundBlaster, 5, 44100, false,
         "Sound Device hardware failure"},
        {"gravis without output", kDeviceGravisUltraSound, -1, 44100, false,
         "Sound Device hardware failure"},
        {"device 7", 7, -1, 44100, true, "Invalid function arguments"},
        {"model 9", kDeviceSoundBlaster, 9, 44100, true, "Invalid function arguments"},
        {"rate 0", kDeviceNoSound, -1, 0, true, "Invalid function arguments"},
    };
    for (const auto& c : cases) {
        fakeHostReset();
        fakeHost().audioAvailable = c.hostOutput;
        soundConfig.deviceNumber = c.device;
        soundConfig.cardType = c.cardType;
        soundConfig.mixingRate = c.rate;
        EXPECT_EXIT(soundInit(), ::testing::ExitedWithCode(1),
                    std::string("^MIDAS Error: ") + c.message + "\n$")
            << c.what;
    }
}

// The frame routines are plain functions and cannot carry state, so they record their order here,
// one letter each. Tests clear it before raising an interrupt.
std::vector<char> calls;
void before() {
    calls.push_back('b');
}
void at() {
    calls.push_back('a');
}
void in() {
    calls.push_back('i');
}

using FrameTimerTest = KitTest;

TEST_F(FrameTimerTest, DisplaySyncIsTheVirtualDisplaysPeriod) {
    std::uint16_t sync = 0;
    EXPECT_EQ(soundGetDisplaySync(&sync), kErrOk);
    EXPECT_EQ(sync, kDisplayPeriodTimerCounts);
    // A period of 0 is refused before the timer is touched, as the next check shows.
    EXPECT_EQ(soundStartFrameTimer(0, before, nullptr, nullptr), kErrInvalidArguments);
    EXPECT_FALSE(timerSynchronised());
}

// A null routine is skipped without disturbing the others. The interrupt is acknowledged exactly
// once in every case, even when all three are null.
TEST_F(FrameTimerTest, EachInterruptCallsTheRoutinesInOrderAndAcknowledges) {
    soundConfig.deviceNumber = kDeviceNoSound;
    soundInit();
    const struct {
        FrameRoutine b, a, i;
        std::vector<char> expected;
    } cases[] = {
        {before, at, in, {'b', 'a', 'i'}}, {before, nullptr, nullptr, {'b'}},
        {nullptr, at, nullptr, {'a'}},     {nullptr, nullptr, in, {'i'}},
        {nullptr, nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        calls.clear();
        ASSERT_EQ(soundStartFrameTimer(kDisplayPeriodTimerCounts, c.b, c.a, c.i), kErrOk);
        EXPECT_TRUE(timerSynchronised());
        const std::uint32_t eoi = picEndOfInterruptCount();
        raiseInterrupt(kTimerVector);
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(picEndOfInterruptCount(), eoi + 1);
        // Stopping here lets the next row begin with an unsynchronised timer, so that its
        // timerSynchronised check proves something.
        ASSERT_EQ(soundStopFrameTimer(), kErrOk);
    }
}

// The kit stays open, so it is the stop alone, not a restored vector, that must keep the routines
// from being called.
TEST_F(FrameTimerTest, StoppedTimerCallsNothing) {
    soundConfig.deviceNumber = kDeviceNoSound;
    soundInit();
    soundStartFrameTimer(kDisplayPeriodTimerCounts, before, at, in);
    soundStopFrameTimer();
    EXPECT_FALSE(timerSynchronised());
    calls.clear();
    raiseInterrupt(kTimerVector);
    EXPECT_TRUE(calls.empty());
}

TEST_F(FrameTimerTest, CloseStopsItAndALaterStopLeavesTheTimerAlone) {
    soundConfig.deviceNumber = kDeviceNoSound;
    soundInit();
    soundStartFrameTimer(kDisplayPeriodTimerCounts, before, at, in);
    soundClose();
    EXPECT_FALSE(timerSynchronised());
    calls.clear();
    raiseInterrupt(kTimerVector); // the BIOS's routine again
    EXPECT_TRUE(calls.empty());

    timerSynchroniseToDisplay(kDisplayPeriodTimerCounts); // someone else's use of the timer
    // The kit's own timer ended with soundClose, so this stop succeeds but must not reset a timer
    // that now belongs to someone else.
    EXPECT_EQ(soundStopFrameTimer(), kErrOk);
    EXPECT_TRUE(timerSynchronised()) << "as soundClose left it";
    // The stop above left the timer synchronised, so it is put back here.
    timerRestoreDefault();
}

// A row lasts 6 ticks of 20 ms at the MOD's default speed and tempo: 0.12 s.
TEST_F(FrameTimerTest, NoSoundPlaysInRealTimeFromTheTimer) {
    soundConfig.deviceNumber = kDeviceNoSound;
    soundConfig.mixingRate = 8000;
    soundInit();
    ModuleHandle module = moduleLoad(writeTemp("nosound.mod", buildMod({.orders = {0, 1}})).c_str(),
                                     &modPlayer, nullptr);
    ASSERT_EQ(modulePlay(module, 0), kErrOk);
    // The frame counts add up: 0, 60, 120 and 600 interrupts. At 0.12 s a row, 1.0 s is 8.3 rows
    // and 2.0 s is 16.7, so rows 8 and 16 are playing. Position 0 has 64 rows, or 7.68 s, and the
    // remaining 2.32 s are 19.3 rows of position 1.
    const struct {
        int frames;
        std::uint16_t position, row;
    } steps[] = {
        {0, 0, 0},    // nothing plays before the timer runs
        {60, 0, 8},   // 1.0 s
        {60, 0, 16},  // 2.0 s
        {480, 1, 19}, // 10.0 s: 7.68 s of position 0, then 19 rows
    };
    // With no routines given, the timer interrupt itself has to move the song on.
    soundStartFrameTimer(kDisplayPeriodTimerCounts, nullptr, nullptr, nullptr);
    for (const auto& step : steps) {
        for (int f = 0; f < step.frames; ++f) {
            raiseInterrupt(kTimerVector);
        }
        PlayerInfo* info = nullptr;
        ASSERT_EQ(playerGetInfo(&info), kErrOk);
        EXPECT_EQ(info->position, step.position) << "after " << step.frames;
        EXPECT_NEAR(info->row, step.row, 1) << "after " << step.frames;
    }
    // The frame timer is still running at this point; the fixture's teardown stops it.
    moduleFree(module);
}

using DivideTrapTest = KitTest;

// Does nothing, as only its address matters: it is a value the tests can recognise in the vector.
void previousDivideRoutine() {}

TEST_F(DivideTrapTest, RemoveRestoresThePreviousVector) {
    setInterruptVector(kDivideErrorVector, previousDivideRoutine);
    installDivideTrap();
    EXPECT_NE(getInterruptVector(kDivideErrorVector), previousDivideRoutine);
    installDivideTrap(); // a repeat must not save the trap as the previous routine
    removeDivideTrap();
    EXPECT_EQ(getInterruptVector(kDivideErrorVector), previousDivideRoutine);
    // A second removal finds no trap and must leave the restored routine in place.
    removeDivideTrap();
    EXPECT_EQ(getInterruptVector(kDivideErrorVector), previousDivideRoutine);
    setInterruptVector(kDivideErrorVector, nullptr);
}

// An exit routine would change the status: the halt must run none.
void exitRoutineMustNotRun() {
    _exit(99);
}

// The processor's own divide instruction, so no optimiser can make the division a compare.
__attribute__((no_sanitize("undefined"))) int divide(int dividend, int divisor) {
#if defined(__x86_64__) || defined(__i386__)
    int quotient;
    // cltd spreads the sign of eax into edx, because idivl divides the pair edx:eax. Naming edx as
    // clobbered keeps the divisor out of that register, where cltd would overwrite it. volatile
    // keeps the division even when its result is not used.
    asm volatile("cltd\n\tidivl %2" : "=a"(quotient) : "a"(dividend), "r"(divisor) : "edx", "cc");
    return quotient;
#else
    volatile int top = dividend, bottom = divisor; // unknown to the optimiser, so it divides
    return top / bottom;
#endif
}

using DivideTrapDeathTest = KitTest;

TEST_F(DivideTrapDeathTest, ADivisionByZeroHaltsAtOnce) {
    EXPECT_EXIT(
        {
            pcInitialise();
            processAtExit(exitRoutineMustNotRun);
            installDivideTrap();
            volatile int zero = 0;
            divide(1, zero);
        },
        ::testing::ExitedWithCode(kDivideTrapHaltStatus),
        "^MIDAS: Division by zero\\. System halted\\.\n$");
}

// Unlike the test above, this makes no real division and no call to pcInitialise, so it checks the
// installed routine by itself.
TEST_F(DivideTrapDeathTest, TheVectorRaisedByHandHaltsToo) {
    EXPECT_EXIT(
        {
            processAtExit(exitRoutineMustNotRun);
            installDivideTrap();
            raiseInterrupt(kDivideErrorVector);
        },
        ::testing::ExitedWithCode(kDivideTrapHaltStatus), "Division by zero");
}

} // namespace
