// A tiny program on the headless host, standing in for the music disk so the host's contract can
// be checked on its own. SIM_SCENARIO picks what it does:
//   frames (default): graphics mode, frame timer, audio; draws and sets the DAC from the timer
//     interrupt, keys land on the screen; on Esc it leaves a text page and exits with SIM_EXIT.
//   stall: waits for a frame without starting the timer.
//   keywait: no timer; waits through the host for a key and exits 0 when one came.
//   divide: a divide error with no routine in vector 0.
//   divide_traced: the same while another thread holds the trace file's stdio lock, as a trace
//     line half written would; a halt that waits for it never ends (SIGALRM ends it then).
//   fatal: three frames, then processExit(7) with an exit routine of its own.
//   retrace: waits for the start of three vertical retraces by polling input status 1.
// SIM_AUDIO=rate,channels,bits gives the audio format; SIM_PROBE_AUDIO=1 first opens and closes
// the output in another format, as a device detection does.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "host/sim/sim.h"
#include "host/sim/state.h"
#include "pc/adapter.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/host_hooks.h"
#include "pc/little_endian.h"
#include "pc/ports.h"
#include "pc/process.h"
#include "pc/timer.h"
#include "pc/trace.h"
#include "pc/vectors.h"
#include "sim_test_pattern.h"

namespace {

volatile std::uint32_t frames = 0;
volatile std::uint8_t lastKey = 0;
volatile bool keySeen = false;
std::uint32_t windowFunction = 0;
std::uint32_t audioBytes = 0;
std::int32_t lastClock = 0;

void moveWindows(std::uint16_t position) {
    for (std::uint16_t window = 0; window < 2; ++window) {
        Registers registers;
        registers.bx = window;
        registers.dx = position;
        farCall(windowFunction, registers);
    }
}

void drawFrame(std::uint32_t frame) {
    const PatternWrite write = patternWrite(frame);
    moveWindows(static_cast<std::uint16_t>(write.linear >> 16));
    realModePointer(kVideoSegment, static_cast<std::uint16_t>(write.linear))[0] = write.pixel;
    outPort(kDacWriteIndex, write.dacEntry);
    for (std::uint8_t component : write.dacComponents) {
        outPort(kDacData, component);
    }
}

void timerRoutine() {
    frames = frames + 1;
    drawFrame(frames);
    outPort(kPicCommand, kEndOfInterrupt);
}

void keyboardRoutine() {
    lastKey = inPort(kKeyboardData);
    keySeen = true;
    // The byte lands on the screen, so a dump shows which keys came before it.
    moveWindows(0);
    realModePointer(kVideoSegment, 0)[0] = lastKey;
    outPort(kPicCommand, kEndOfInterrupt);
}

void audioCallback(std::uint8_t* buffer, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        buffer[i] = static_cast<std::uint8_t>(audioBytes++);
    }
}

void waitFrame() {
    const std::uint32_t start = frames;
    while (frames == start) {
        hostIdle();
    }
}

void traceClock() {
    const std::int32_t now = calendarSeconds();
    if (now != lastClock) {
        lastClock = now;
        traceEvent("clock " + std::to_string(now));
    }
}

AudioFormat audioFormatFromEnvironment() {
    AudioFormat format;
    if (const char* text = std::getenv("SIM_AUDIO")) {
        unsigned rate = 0, channels = 0, bits = 0;
        if (std::sscanf(text, "%u,%u,%u", &rate, &channels, &bits) == 3) {
            format.rateHz = rate;
            format.channels = static_cast<std::uint8_t>(channels);
            format.bitsPerSample = static_cast<std::uint8_t>(bits);
        }
    }
    return format;
}

void setGraphicsMode() {
    std::uint8_t info[256] = {};
    Registers registers;
    registers.ax = kVbeSetMode;
    registers.bx = 0x101;
    videoInterrupt(registers);
    registers = {};
    registers.ax = kVbeReturnModeInfo;
    registers.cx = 0x101;
    registers.esdi = info;
    videoInterrupt(registers);
    windowFunction = readLe32(info + 12);
}

void leaveTextPage() {
    Registers registers;
    registers.ax = kBiosSetVideoMode << 8 | kTextMode80x25;
    videoInterrupt(registers);
    std::uint8_t* text = realModePointer(kTextSegment, 0);
    std::memcpy(text, kPatternTextPage.data(), kPatternTextPage.size());
    registers = {};
    registers.ax = kBiosSetCursorPosition << 8;
    registers.dx = 23 << 8;
    videoInterrupt(registers);
}

void traceFromExitRoutine() {
    traceEvent("cleanup");
}

void runFrames() {
    setInterruptVector(kTimerVector, timerRoutine);
    setInterruptVector(kKeyboardVector, keyboardRoutine);
    setGraphicsMode();
    if (std::getenv("SIM_PROBE_AUDIO") != nullptr) {
        hostAudioOpen(AudioFormat{8000, 1, 8}, audioCallback);
        hostAudioClose();
    }
    hostAudioOpen(audioFormatFromEnvironment(), audioCallback);
    lastClock = calendarSeconds();
    traceEvent("clock " + std::to_string(lastClock));
    timerSynchroniseToDisplay(kDisplayPeriodTimerCounts);
    while (!(keySeen && lastKey == 0x01)) {
        waitFrame();
        traceClock();
    }
    traceEvent(hostCloseRequested() ? "closed" : "esc");
    timerRestoreDefault();
    hostAudioClose();
    leaveTextPage();
    const char* status = std::getenv("SIM_EXIT");
    processExit(status != nullptr ? std::atoi(status) : 0);
}

void program() {
    const char* scenario = std::getenv("SIM_SCENARIO");
    const std::string name = scenario != nullptr ? scenario : "frames";
    if (name == "stall") {
        hostIdle();
    } else if (name == "keywait") {
        setInterruptVector(kKeyboardVector, keyboardRoutine);
        while (!keySeen) {
            hostIdle();
        }
        traceEvent("got key");
    } else if (name == "retrace") {
        for (int i = 0; i < 3; ++i) {
            while ((inPort(kInputStatus1) & kVerticalRetraceBit) != 0) {
            }
            while ((inPort(kInputStatus1) & kVerticalRetraceBit) == 0) {
            }
        }
        traceEvent("retrace");
    } else if (name == "divide") {
        std::raise(SIGFPE);
    } else if (name == "divide_traced") {
        std::atomic<bool> locked{false};
        std::thread holder([&locked] {
            flockfile(simState().trace);
            locked = true;
            pause();
        });
        holder.detach();
        while (!locked) {
            std::this_thread::yield();
        }
        alarm(10);
        std::raise(SIGFPE);
    } else if (name == "fatal") {
        processAtExit(traceFromExitRoutine);
        setInterruptVector(kTimerVector, timerRoutine);
        setGraphicsMode();
        timerSynchroniseToDisplay(kDisplayPeriodTimerCounts);
        for (int i = 0; i < 3; ++i) {
            waitFrame();
        }
        processExit(7);
    } else {
        runFrames();
    }
}

} // namespace

int main(int argc, char** argv) {
    simMain(argc, argv, program);
}
