// Shows one still picture on the real host for a number of frames (the first argument, 600 by
// default), then leaves: what the host costs while nothing on the screen changes. Standard error
// says whether the window is drawn through its surface or a renderer. The picture is drawn a
// few frames in, after a black screen, so it reaches the window as the rows that changed.
#include <cstdio>
#include <cstdlib>

#include "host/sdl/run/close_request.h"
#include "host/sdl/video/window.h"
#include "pc/bios.h"
#include "pc/host_hooks.h"
#include "pc/ports.h"
#include "pc/process.h"
#include "pc/timer.h"
#include "pc/vectors.h"

namespace {

constexpr std::uint16_t kGraphicsMode = 0x101;
constexpr int kDefaultFrames = 600;
constexpr int kRampAtTick = 3;

volatile int ticks = 0;

void countTick() {
    ticks = ticks + 1;
    outPort(kPicCommand, kEndOfInterrupt);
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : kDefaultFrames;
    closeSignalsInstall();
    pcInitialise();
    Registers registers;
    registers.ax = kVbeSetMode;
    registers.bx = kGraphicsMode;
    videoInterrupt(registers);
    if (registers.ax != kVbeSuccess) {
        return 1;
    }
    // The grey ramp to come over the first bank's rows (the top 102 rows); the rest stays colour 0.
    outPort(kDacWriteIndex, 0);
    for (int entry = 0; entry < 64; ++entry) {
        for (int component = 0; component < 3; ++component) {
            outPort(kDacData, static_cast<std::uint8_t>(entry));
        }
    }
    // Which way the window is drawn, for whoever measures it.
    std::fprintf(stderr, "presenting through the %s\n",
                 windowScaledByServer()
                     ? "window surface, shared with the X server, which scales it"
                 : windowSharesPixelsWithServer() ? "window surface, shared with the X server"
                 : windowPresentsThroughSurface() ? "window surface"
                                                  : "renderer");
    setInterruptVector(kTimerVector, countTick);
    timerSynchroniseToDisplay(kDisplayPeriodTimerCounts);
    // Drawn once the black screen has been shown whole, so it reaches the window as the rows
    // that changed.
    std::uint8_t* window = realModePointer(kVideoSegment, 0);
    bool drawn = false;
    while (ticks < frames && !hostCloseRequested()) {
        if (!drawn && ticks >= kRampAtTick) {
            for (std::size_t offset = 0; window != nullptr && offset < 0x10000; ++offset) {
                window[offset] = static_cast<std::uint8_t>((offset % 640) / 10);
            }
            drawn = true;
        }
        hostIdle();
    }
    timerRestoreDefault();
    registers = Registers{};
    registers.ax = kTextMode80x25;
    videoInterrupt(registers);
    processExit(0);
}
