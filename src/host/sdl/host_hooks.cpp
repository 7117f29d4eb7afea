// The real host's side of the virtual PC: time, the frame interrupt, presenting, the console.
#include "pc/host_hooks.h"

#include <cstdio>
#include <thread>

#include "host/sdl/audio/audio_output.h"
#include "host/sdl/capture/recording.h"
#include "host/sdl/input/events.h"
#include "host/sdl/mpris.h"
#include "host/shared/pause.h"
#include "host/sdl/run/readable_wait.h"
#include "host/sdl/run/sdl_setup.h"
#include "host/sdl/song_playing.h"
#include "host/sdl/text/setup_window.h"
#include "host/sdl/text/text_window.h"
#include "host/sdl/video/display_loss.h"
#include "host/sdl/video/window.h"
#include "host/sdl/window_status.h"
#include "host/shared/display_clock.h"
#include "host/terminal/setup_stdin.h"
#include "host/terminal/setup_terminal.h"
#include "pc/adapter.h"
#include "pc/keyboard_controller.h"
#include "pc/timer.h"
#include "pc/vectors.h"
#include "sound/setup_frontend.h"

namespace {

constexpr auto kPausedLook = std::chrono::milliseconds(250);

struct DisplayTiming {
    FrameTimeline timeline;
    TickPlanner planner;
    DisplayTiming() {
        timeline.epoch = HostClock::now();
        planner.start(0);
    }
};

// The virtual display starts running the first time the host is asked about it.
DisplayTiming& displayTiming() {
    static DisplayTiming state;
    return state;
}

std::int64_t frameNow() {
    return displayTiming().timeline.frameAt(HostClock::now());
}

// Waits on the window's X connection until the deadline, acting on events as they come: one
// wait a frame where SDL's own wait (2.26) reads the connection a dozen times.
void waitOnConnection(int descriptor, HostClock::time_point deadline) {
    bool look = true; // a timeout brought nothing to look at
    while (!hostCloseRequested() && !displayLost()) {
        if (look && (eventsWaiting() || eventsLookDue())) {
            eventsPump();
            continue;
        }
        const HostClock::time_point now = HostClock::now();
        if (now >= deadline) {
            return;
        }
        static ReadableWait connection;
        const int ready = connection.wait(
            descriptor, std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now));
        if (ready > 0) {
            eventsPump(); // the server sent something: read, or the descriptor stays readable
        }
        // Whatever woke the wait (a signal: a close request) is looked at.
        look = ready != 0;
    }
    if (!hostCloseRequested()) {
        std::this_thread::sleep_until(deadline); // the display is gone: nothing more comes
    }
}

// Sleeps until the next frame boundary, acting on events as they come; without a window SDL
// could only poll for them, so then a plain sleep and a look at the queue afterwards.
void waitForNextBoundary() {
    const HostClock::time_point deadline =
        displayTiming().timeline.frameStart(displayTiming().planner.nextBoundary());
    bool looked = false; // at the events, at least once per idle call
    while (!hostCloseRequested()) {
        const HostClock::time_point now = HostClock::now();
        if (now >= deadline) {
            if (!looked) {
                eventsPump();
            }
            return;
        }
        looked = true; // each way below looks at the events before the deadline passes
        if (!windowExists()) {
            std::this_thread::sleep_until(deadline);
            eventsPump();
            continue;
        }
        const int descriptor = windowEventDescriptor();
        if (descriptor >= 0) {
            waitOnConnection(descriptor, deadline);
            continue;
        }
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(remaining.count())) != 0) {
            eventHandle(event);
            eventsPump();
        }
    }
}

// The run is ending: Esc is held, the frames pass without waiting and nothing is shown.
void idleWhileClosing() {
    static bool windowHidden = false;
    if (!windowHidden) {
        recordingStop(); // what was recorded is kept; the blink that follows is not
        // A look at the connection first: a server that went away with the close (a session
        // ending) is noticed here, not waited for by the hide, which waits for the server's answer.
        eventsPump();
        windowHide();
        windowHidden = true;
    }
    keyboardControllerDeliver(kScanEscMake);
    if (timerSynchronised()) {
        raiseInterrupt(kTimerVector);
    }
}

// Paused: no tick, the screen as it is (drawn again when the window needs it), until the pause
// key again or the run ends; then the virtual clock goes on from where it stood.
void waitWhilePaused() {
    while (pauseActive() && !hostCloseRequested()) {
        mprisProcessPending(); // a resume can come from the bus too
        windowStatusFollow();
        windowPresentIfChanged();
        if (!windowExists()) {
            std::this_thread::sleep_for(kPausedLook);
            eventsPump();
            continue;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(kPausedLook.count())) != 0) {
            eventHandle(event);
            eventsPump();
        }
    }
    if (pauseActive()) {
        pauseToggle(); // the run ends: the clock goes on, so it can
    }
    displayTiming().timeline.epoch += pauseTakeResumeShift();
    displayTiming().planner.hostWaited(frameNow());
}

void raiseTick() {
    if (timerSynchronised()) {
        raiseInterrupt(kTimerVector);
        recordingFrame();
    }
}

} // namespace

namespace {
// A frame boundary passed in the last idle call, so the program has since had its frame.
bool framePassed = false;
} // namespace

void hostIdle() {
    windowStatusFollow();
    if (hostCloseRequested()) {
        idleWhileClosing();
        return;
    }
    if (framePassed) {
        framePassed = false;
        eventsFramePassed();
    }
    if (pauseActive()) {
        waitWhilePaused();
        return;
    }
    TickPlanner& planner = displayTiming().planner;
    planner.programReturned(frameNow());
    audioService();
    // The program is back waiting, so its pass is drawn: shown now, within the pass's frame,
    // not after the next tick. While ticks are still owed the display is behind; it catches up
    // before showing anything.
    if (planner.owedTicks == 0) {
        windowPresentIfChanged();
    }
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
    songPlayingFollow();
    mprisStart();
    mprisProcessPending();
    framePassed = true;
    raiseTick();
}

void sdlEnd() {
    if (!sdlNoDisplayReason().empty()) {
        std::fprintf(stderr, "vortelix: no display could be opened: %s\n",
                     sdlNoDisplayReason().c_str());
    }
    if (!audioUnopenedReason().empty()) {
        std::fprintf(stderr, "vortelix: no sound was heard: no sound output could be opened (%s)\n",
                     audioUnopenedReason().c_str());
    }
    if (textWindowHoldsAtExit()) {
        windowStatusAtExitPage();
    }
    textWindowHoldAtExit(); // the last text screen stays until it has been seen
    audioCloseForGood();
    if (displayLost()) {
        return; // SDL's video would wait on the dead X connection for ever
    }
    windowDestroy();
    SDL_Quit();
}

// The time the run stood paused does not count, so the elapsed-time readout stands with it.
std::int32_t hostCalendarSeconds() {
    const auto now = std::chrono::system_clock::now() -
                     std::chrono::duration_cast<std::chrono::system_clock::duration>(pausedTotal());
    return static_cast<std::int32_t>(
        std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count());
}

bool hostDisplayOpen() {
    if (windowCreate()) {
        return true;
    }
    sdlNoteNoDisplay();
    return false;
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
    return displayTiming().timeline.phaseAt(HostClock::now());
}

// The dialog draws on the terminal when it can; otherwise in the window, and where no window can
// be had one line says why and it reads keys from stdin, so that a run waiting for them does not
// look like a hang.
void hostRunSetupDialog(SetupDialog* dialog) {
    const TerminalSetup terminal = setupRunOnTerminal(dialog);
    if (terminal == TerminalSetup::Shown || setupRunInWindow(dialog)) {
        return;
    }
    setupNoTerminalNotice(terminal);
    setupRunOnStdin(dialog);
}
