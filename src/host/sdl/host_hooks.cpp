// The real host's side of the virtual PC: time, the frame interrupt, presenting, the console.
#include "pc/host_hooks.h"

#include <unistd.h>

#include <ctime>
#include <thread>

#include "host/sdl/audio_output.h"
#include "host/sdl/display_clock.h"
#include "host/sdl/events.h"
#include "host/sdl/setup_window.h"
#include "host/sdl/text_window.h"
#include "host/sdl/window.h"
#include "host/terminal/setup_stdin.h"
#include "host/terminal/setup_terminal.h"
#include "pc/adapter.h"
#include "pc/keyboard_controller.h"
#include "pc/timer.h"
#include "pc/vectors.h"
#include "sound/setup_frontend.h"

namespace {

constexpr std::uint8_t kEscMakeCode = 0x01;

struct DisplayState {
    FrameTimeline timeline;
    TickPlanner planner;
    DisplayState() {
        timeline.epoch = HostClock::now();
        planner.start(0);
    }
};

// The virtual display starts running the first time the host is asked about it.
DisplayState& display() {
    static DisplayState state;
    return state;
}

std::int64_t frameNow() {
    return display().timeline.frameAt(HostClock::now());
}

// Sleeps until the next frame boundary, acting on events as they come; without a window SDL
// could only poll for them, so then a plain sleep and a look at the queue afterwards.
void waitForNextBoundary() {
    const HostClock::time_point deadline =
        display().timeline.frameStart(display().planner.nextBoundary());
    bool looked = false; // at the events, at least once per idle call
    while (!hostCloseRequested()) {
        const HostClock::time_point now = HostClock::now();
        if (now >= deadline) {
            if (!looked) {
                eventsPump();
            }
            return;
        }
        looked = true;
        if (!windowExists()) {
            std::this_thread::sleep_until(deadline);
            eventsPump();
            continue;
        }
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, int(remaining.count())) != 0) {
            eventHandle(event);
            eventsPump();
        }
    }
}

// The run is ending: Esc is held, the frames pass without waiting and nothing is shown.
void idleWhileClosing() {
    static bool windowHidden = false;
    if (!windowHidden) {
        windowHide();
        windowHidden = true;
    }
    keyboardControllerDeliver(kEscMakeCode);
    if (timerSynchronised()) {
        raiseInterrupt(kTimerVector);
    }
}

} // namespace

void hostIdle() {
    if (hostCloseRequested()) {
        idleWhileClosing();
        return;
    }
    TickPlanner& planner = display().planner;
    planner.programReturned(frameNow());
    audioService();
    if (planner.takeTick()) {
        eventsPump(); // no wait follows, which would have looked at them
    } else {
        waitForNextBoundary();
        if (hostCloseRequested()) {
            idleWhileClosing();
            return;
        }
        planner.hostWaited(frameNow());
        if (!planner.takeTick()) {
            return;
        }
    }
    if (timerSynchronised()) {
        raiseInterrupt(kTimerVector);
    }
    // While ticks are still owed the display is behind; it catches up before showing anything.
    if (planner.owedTicks == 0) {
        windowPresentIfChanged();
        planner.hostWaited(frameNow());
    }
}

std::int32_t hostCalendarSeconds() {
    return static_cast<std::int32_t>(std::time(nullptr));
}

bool hostDisplayAvailable() {
    return windowCreate();
}

void hostVideoModeChanged() {
    if (adapterVideoMode() == VideoMode::Graphics640x480) {
        if (!hostCloseRequested() && windowCreate()) {
            windowShow();
        }
    } else if (textWindowIsConsole()) {
        textWindowTextModeSet(); // the window is the console's screen
    } else {
        windowDestroy();
    }
}

double hostRasterPhase() {
    return display().timeline.phaseAt(HostClock::now());
}

// The dialog draws on the terminal when both ends are one; otherwise in the window, and where no
// window can be had it reads keys from stdin.
void hostRunSetupDialog(SetupDialog* dialog) {
    if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) {
        setupRunOnTerminal(dialog);
    } else if (!textWindowIsConsole() || !setupRunInWindow(dialog)) {
        setupRunOnStdin(dialog);
    }
}
