/*
 * Drives the modelled PC as a program would: through ports, interrupt vectors, the timer, the
 * clock and the trace sink. A delivered key goes from the keyboard controller to the routine in
 * the keyboard vector, which reads the byte from the data port and acknowledges the interrupt.
 * Vectors, sink and counters outlive a single test, so tests compare counts with an earlier
 * reading and put back the routines and the sink they replaced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_host.h"
#include "pc/clock.h"
#include "pc/keyboard_controller.h"
#include "pc/ports.h"
#include "pc/timer.h"
#include "pc/trace.h"
#include "pc/vectors.h"

namespace {

std::vector<std::string> traced;
void recordTrace(const std::string& event) {
    traced.push_back(event);
}

struct RetraceCase {
    double phase;
    bool retrace;
};

class InputStatus : public testing::TestWithParam<RetraceCase> {};

TEST_P(InputStatus, Bit3IsTheRetraceAtTheEndOfTheFrame) {
    fakeHost().rasterPhase = GetParam().phase;
    EXPECT_EQ((inPort(kInputStatus1) & kVerticalRetraceBit) != 0, GetParam().retrace);
}

// The boundary belongs to the retrace: at 0.94 of the frame the bit is still clear, at exactly
// 0.95 it is set.
INSTANTIATE_TEST_SUITE_P(Phases, InputStatus,
                         testing::Values(RetraceCase{0.0, false}, RetraceCase{0.5, false},
                                         RetraceCase{0.94, false}, RetraceCase{0.95, true},
                                         RetraceCase{0.99, true}));

TEST(Ports, UnmodelledPortsReadOpenBus) {
    EXPECT_EQ(inPort(0x378), 0xFF);
    EXPECT_EQ(inPort(0x0061), 0xFF);
    outPort(0x378, 0x12); // ignored
    EXPECT_EQ(inPort(0x378), 0xFF);
}

TEST(Ports, EndOfInterruptIsCountedOtherCommandsAreNot) {
    // The count runs on from earlier tests, so only the difference is checked: three commands are
    // written and two of them are end-of-interrupt.
    const std::uint32_t before = picEndOfInterruptCount();
    outPort(kPicCommand, kEndOfInterrupt);
    outPort(kPicCommand, 0x0B); // OCW3: read the in-service register
    outPort(kPicCommand, kEndOfInterrupt);
    EXPECT_EQ(picEndOfInterruptCount(), before + 2);
}

struct KeyCase {
    std::uint8_t scanCode;
    const char* traced;
};

class KeyboardDelivery : public testing::TestWithParam<KeyCase> {};

// An interrupt routine takes no arguments and returns nothing, so keyRoutine reports what it saw
// through these two variables.
std::uint8_t seenByRoutine = 0;
int routineCalls = 0;
void keyRoutine() {
    seenByRoutine = inPort(kKeyboardData);
    ++routineCalls;
    outPort(kPicCommand, kEndOfInterrupt);
}

TEST_P(KeyboardDelivery, LatchesTracesAndRaisesIrq1) {
    traced.clear();
    traceSetSink(recordTrace);
    const InterruptRoutine bios = getInterruptVector(kKeyboardVector);
    setInterruptVector(kKeyboardVector, keyRoutine);
    routineCalls = 0;
    keyboardControllerDeliver(GetParam().scanCode);
    // Put back so that later tests find the BIOS routine in the vector and no sink installed.
    setInterruptVector(kKeyboardVector, bios);
    traceSetSink(nullptr);
    EXPECT_EQ(routineCalls, 1);
    EXPECT_EQ(seenByRoutine, GetParam().scanCode);
    EXPECT_EQ(inPort(kKeyboardData), GetParam().scanCode) << "the latch keeps the byte";
    EXPECT_EQ(traced, std::vector<std::string>{GetParam().traced});
}

// 0xBD is the release code of key 0x3D (the same code with the top bit set) and 0xE0 is a prefix
// byte. They are delivered and traced like the others, as one raw byte in two upper-case hex
// digits.
INSTANTIATE_TEST_SUITE_P(Bytes, KeyboardDelivery,
                         testing::Values(KeyCase{0x01, "key 01"}, KeyCase{0x3D, "key 3D"},
                                         KeyCase{0xE0, "key E0"}, KeyCase{0xBD, "key BD"},
                                         KeyCase{0x00, "key 00"}));

TEST(Vectors, BiosRoutinesAcknowledgeAndVectorZeroIsEmpty) {
    EXPECT_EQ(getInterruptVector(kDivideErrorVector), nullptr);
    ASSERT_NE(getInterruptVector(kTimerVector), nullptr);
    ASSERT_NE(getInterruptVector(kKeyboardVector), nullptr);
    const std::uint32_t before = picEndOfInterruptCount();
    raiseInterrupt(kTimerVector);
    keyboardControllerDeliver(0x1E); // through the BIOS's keyboard routine
    // One acknowledgement from the BIOS timer routine and one from its keyboard routine.
    EXPECT_EQ(picEndOfInterruptCount(), before + 2);
    raiseInterrupt(kDivideErrorVector); // empty: nothing happens
    raiseInterrupt(0x77);
}

int timerRoutineCalls = 0;
void timerRoutine() {
    ++timerRoutineCalls;
}

TEST(Vectors, SetVectorIsWhatRaiseCalls) {
    const InterruptRoutine bios = getInterruptVector(kTimerVector);
    setInterruptVector(kTimerVector, timerRoutine);
    EXPECT_EQ(getInterruptVector(kTimerVector), timerRoutine);
    raiseInterrupt(kTimerVector);
    raiseInterrupt(kTimerVector);
    setInterruptVector(kTimerVector, bios);
    // Goes to the BIOS routine again, so the counter stays at the two calls made while
    // timerRoutine was installed.
    raiseInterrupt(kTimerVector);
    EXPECT_EQ(timerRoutineCalls, 2);
}

TEST(Timer, SynchronisedBetweenSynchroniseAndRestore) {
    // Relies on nothing earlier in the process having left the timer synchronised; the test itself
    // ends in the default state.
    EXPECT_FALSE(timerSynchronised());
    timerSynchroniseToDisplay(kDisplayPeriodTimerCounts);
    EXPECT_TRUE(timerSynchronised());
    timerRestoreDefault();
    EXPECT_FALSE(timerSynchronised());
}

TEST(Clock, CalendarIsTheHosts) {
    fakeHost().calendarSeconds = 123456789;
    EXPECT_EQ(calendarSeconds(), 123456789);
}

TEST(Trace, NothingWithoutASink) {
    traced.clear();
    traceSetSink(nullptr);
    // Must be dropped, not held back until a sink arrives: only the second event may be in the
    // list.
    traceEvent("moduleLoad NEWS.MOD");
    traceSetSink(recordTrace);
    traceEvent("modulePlay");
    traceSetSink(nullptr);
    EXPECT_EQ(traced, std::vector<std::string>{"modulePlay"});
}

} // namespace
