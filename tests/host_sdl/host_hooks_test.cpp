// The real host's hooks without a display: key events to scan-code bytes, the ways a run is asked
// to end, and the audio output on SDL's dummy driver.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/audio/audio_output.h"
#include "host/sdl/input/events.h"
#include "host/sdl/run/close_request.h"
#include "pc/host_hooks.h"
#include "pc/ports.h"
#include "pc/timer.h"
#include "pc/trace.h"
#include "pc/vectors.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> traced;
void keepEvent(const std::string& event) {
    traced.push_back(event);
}

int timerTicks = 0;
void countTimerTick() {
    ++timerTicks;
    outPort(kPicCommand, kEndOfInterrupt);
}

SDL_Event keyEvent(Uint32 type, SDL_Scancode key, Uint16 modifiers = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = key;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event down(SDL_Scancode key, Uint16 modifiers = KMOD_NONE) {
    return keyEvent(SDL_KEYDOWN, key, modifiers);
}
SDL_Event repeat(SDL_Scancode key, Uint16 modifiers = KMOD_NONE) {
    return keyEvent(SDL_KEYDOWN, key, modifiers, 1);
}
SDL_Event up(SDL_Scancode key, Uint16 modifiers = KMOD_NONE) {
    return keyEvent(SDL_KEYUP, key, modifiers);
}

struct KeySequence {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<std::string> bytes;
};

const std::vector<KeySequence> kKeySequences = {
    {"a song key, held and let go",
     {down(SDL_SCANCODE_F3), repeat(SDL_SCANCODE_F3), repeat(SDL_SCANCODE_F3), up(SDL_SCANCODE_F3)},
     {"key 3D", "key 3D", "key 3D", "key BD"}},
    {"a grey arrow",
     {down(SDL_SCANCODE_RIGHT), up(SDL_SCANCODE_RIGHT)},
     {"key E0", "key 4D", "key E0", "key CD"}},
    {"keypad 9 with Num Lock on",
     {down(SDL_SCANCODE_KP_9, KMOD_NUM), up(SDL_SCANCODE_KP_9, KMOD_NUM)},
     {"key 49", "key C9"}},
    {"Enter", {down(SDL_SCANCODE_RETURN), up(SDL_SCANCODE_RETURN)}, {"key 1C", "key 9C"}},
    {"Alt+Enter is the host's: only the Alt reaches the PC",
     {down(SDL_SCANCODE_LALT), down(SDL_SCANCODE_RETURN, KMOD_LALT),
      repeat(SDL_SCANCODE_RETURN, KMOD_LALT), up(SDL_SCANCODE_RETURN, KMOD_LALT),
      up(SDL_SCANCODE_LALT)},
     {"key 38", "key B8"}},
    {"Enter still held after Alt went up stays the host's",
     {down(SDL_SCANCODE_RETURN, KMOD_RALT), repeat(SDL_SCANCODE_RETURN), up(SDL_SCANCODE_RETURN),
      down(SDL_SCANCODE_RETURN)},
     {"key 1C"}},
    {"a key the PC keyboard lacks", {down(SDL_SCANCODE_MUTE), up(SDL_SCANCODE_MUTE)}, {}},
};

TEST(HostEvents, KeyEventsBecomeScanCodeBytes) {
    traceSetSink(keepEvent);
    for (const KeySequence& sequence : kKeySequences) {
        SCOPED_TRACE(sequence.name);
        traced.clear();
        for (const SDL_Event& event : sequence.events) {
            eventHandle(event);
            eventsFramePassed(); // a frame between them, so nothing waits behind a make code
        }
        EXPECT_EQ(traced, sequence.bytes);
    }
    traceSetSink(nullptr);
}

// Each case runs in a child process: a close request cannot be taken back.
using CloseRequester = void (*)();

void closeTheWindow() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    eventHandle(event);
}
void quitEvent() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    eventHandle(event);
}
void sigterm() {
    closeSignalsInstall();
    std::raise(SIGTERM);
}
void sigint() {
    closeSignalsInstall();
    std::raise(SIGINT);
}

// Esc held at every idle call, a frame interrupt at each one without waiting for the clock.
void runTheRestOfTheRunAtOnce(CloseRequester request) {
    traceSetSink(keepEvent);
    setInterruptVector(kTimerVector, countTimerTick);
    timerSynchroniseToDisplay(kDisplayPeriodTimerCounts);
    if (hostCloseRequested()) {
        std::exit(2);
    }
    request();
    if (!hostCloseRequested()) {
        std::exit(3);
    }
    constexpr int kFrames = 600; // ten seconds, were the host still keeping time
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        hostIdle();
    }
    if (std::chrono::steady_clock::now() - start > 5s) {
        std::exit(4);
    }
    if (timerTicks != kFrames || traced != std::vector<std::string>(kFrames, "key 01")) {
        std::exit(5);
    }
    std::exit(0);
}

TEST(HostClose, EveryWayOfClosingHoldsEscAndRunsTheFramesAtOnce) {
    const std::pair<const char*, CloseRequester> ways[] = {
        {"window closed", closeTheWindow},
        {"quit event", quitEvent},
        {"SIGTERM", sigterm},
        {"SIGINT", sigint},
    };
    for (const auto& [name, request] : ways) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(runTheRestOfTheRunAtOnce(request), ::testing::ExitedWithCode(0), "");
    }
}

TEST(HostClose, ASecondSignalEndsTheProcessAsTheSignalWould) {
    EXPECT_EXIT(
        {
            closeSignalsInstall();
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

std::atomic<int> audioCalls{0};
std::atomic<long> audioCallThread{0}; // the kernel's id of the thread that called it last
void countAudioCall(std::uint8_t* buffer, std::size_t bytes) {
    std::fill(buffer, buffer + bytes, std::uint8_t{0x11});
    audioCallThread = syscall(SYS_gettid);
    ++audioCalls;
}

bool waitForCallsAbove(int count) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (audioCalls.load() <= count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

void audioOnTheDummyDriver() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const AudioFormat unsupported[] = {{44100, 3, 16}, {44100, 2, 12}, {0, 2, 16}};
    for (const AudioFormat& format : unsupported) {
        if (hostAudioOpen(format, countAudioCall)) {
            std::exit(2);
        }
    }
    if (!hostAudioOpen({22050, 1, 8}, countAudioCall) || !waitForCallsAbove(2)) {
        std::exit(3);
    }
    // The lock keeps the callback out.
    hostAudioLock();
    int before = audioCalls.load();
    std::this_thread::sleep_for(150ms);
    if (audioCalls.load() != before) {
        std::exit(4);
    }
    hostAudioUnlock();
    if (!waitForCallsAbove(before)) {
        std::exit(5);
    }
    // A close request mutes the output: the program's callback is not called any more.
    closeRequest();
    std::this_thread::sleep_for(100ms);
    before = audioCalls.load();
    std::this_thread::sleep_for(300ms);
    if (audioCalls.load() != before) {
        std::exit(6);
    }
    hostAudioClose();
    std::exit(0);
}

TEST(HostAudio, OpensLocksAndFallsSilentWhenTheRunIsClosed) {
    EXPECT_EXIT(audioOnTheDummyDriver(), ::testing::ExitedWithCode(0), "");
}

std::atomic<int> otherCalls{0};
std::atomic<long> otherCallThread{0};
void countOtherCall(std::uint8_t* buffer, std::size_t bytes) {
    std::fill(buffer, buffer + bytes, std::uint8_t{0x22});
    otherCallThread = syscall(SYS_gettid);
    ++otherCalls;
}

// Detection closes the output and the kit opens it again at once: the closed output stops
// calling its routine, and the next open, of the same format or another, plays the new one.
void reopenOnTheDummyDriver() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!hostAudioOpen({44100, 2, 16}, countAudioCall) || !waitForCallsAbove(2)) {
        std::exit(2);
    }
    if (audioOutputDevice() == 0) {
        std::exit(9);
    }
    hostAudioClose();
    if (SDL_GetAudioDeviceStatus(audioOutputDevice()) != SDL_AUDIO_PAUSED) {
        std::exit(10); // not kept open, paused
    }
    int before = audioCalls.load();
    std::this_thread::sleep_for(150ms);
    if (audioCalls.load() != before) {
        std::exit(3); // still playing after the close
    }
    struct Reopen {
        AudioFormat format;
        bool sameDevice; // as the one closed just before: played by the same SDL thread
    };
    const Reopen reopens[] = {{{44100, 2, 16}, true},
                              {{44100, 2, 16}, true},
                              {{22050, 1, 8}, false},
                              {{44100, 2, 16}, false}};
    long closedThread = audioCallThread.load();
    for (const Reopen& reopen : reopens) {
        otherCalls = 0;
        before = audioCalls.load();
        if (!hostAudioOpen(reopen.format, countOtherCall)) {
            std::exit(4);
        }
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (otherCalls.load() < 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        if (otherCalls.load() < 3) {
            std::exit(5); // the new routine is not called
        }
        if (audioCalls.load() != before) {
            std::exit(6); // the old one is
        }
        if ((otherCallThread.load() == closedThread) != reopen.sameDevice) {
            std::exit(8); // the closed device not taken again, or taken for another format
        }
        closedThread = otherCallThread.load();
        hostAudioClose();
        std::this_thread::sleep_for(50ms);
        const int closedAt = otherCalls.load();
        std::this_thread::sleep_for(150ms);
        if (otherCalls.load() != closedAt) {
            std::exit(7);
        }
    }
    std::exit(0);
}

TEST(HostAudio, AClosedOutputOpensAgainWithTheNewRoutine) {
    EXPECT_EXIT(reopenOnTheDummyDriver(), ::testing::ExitedWithCode(0), "");
}

} // namespace
