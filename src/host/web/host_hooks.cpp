// The browser host's side of the virtual PC: time, the frame interrupt, presenting, the setup
// dialog. The program waits through ASYNCIFY: hostIdle sleeps in the page until the next frame
// deadline, and the page's events, timers and sound go on meanwhile.
#include "pc/host_hooks.h"

#include <algorithm>
#include <chrono>

#include "host/sdl/run/pause.h"
#include "host/shared/display_clock.h"
#include "host/web/audio_output.h"
#include "host/web/input.h"
#include "host/web/media_session.h"
#include "host/web/page.h"
#include "host/web/screen.h"
#include "pc/keyboard_controller.h"
#include "pc/timer.h"
#include "pc/vectors.h"
#include "sound/setup_frontend.h"
#include "sound/setup_layout.h"

namespace {

constexpr int kPausedLookMs = 50;
// A hidden page catches up this much at most after a long sleep (a machine suspended).
constexpr std::int64_t kMaxHiddenCatchUpFrames = 120;
constexpr double kDisplayHz =
    static_cast<double>(DisplayRefreshHz::num) / static_cast<double>(DisplayRefreshHz::den);

// The virtual display's time. In view it is the display clock's: absolute deadlines on the
// page's steady clock. Hidden, the browser wakes the page about once a second, so the ticks
// follow the frames the worklet played instead, several at each wake-up, and the music and the
// typewriter go on as they would have.
struct DisplayTiming {
    FrameTimeline timeline;
    TickPlanner planner;
    bool hidden = false;
    bool anchored = false;   // while hidden: the audio clock's place at a known frame
    double anchorPlayed = 0; // the worklet's frames played at the anchor
    std::int64_t anchorFrame = 0;
    std::int64_t hiddenSeen = 0; // the last frame a hidden page counted
    std::int64_t hiddenOwed = 0;
    DisplayTiming() {
        timeline.epoch = HostClock::now();
        planner.start(0);
    }
};

DisplayTiming& timing() {
    static DisplayTiming& state = *new DisplayTiming;
    return state;
}

// The frame the hidden page is at: the audio clock's where sound plays, the steady clock's
// otherwise.
std::int64_t hiddenFrameNow() {
    DisplayTiming& display = timing();
    double played = 0;
    std::uint32_t rateHz = 0;
    if (!audioFramesPlayed(played, rateHz) || rateHz == 0) {
        display.anchored = false;
        return std::max(display.hiddenSeen, display.timeline.frameAt(HostClock::now()));
    }
    if (!display.anchored) {
        display.anchored = true;
        display.anchorPlayed = played;
        display.anchorFrame = display.hiddenSeen;
    }
    const double elapsed = (played - display.anchorPlayed) / rateHz;
    return display.anchorFrame + static_cast<std::int64_t>(elapsed * kDisplayHz);
}

void followVisibility() {
    DisplayTiming& display = timing();
    const bool hidden = pageHidden();
    if (hidden == display.hidden) {
        return;
    }
    display.hidden = hidden;
    if (hidden) {
        display.hiddenSeen = display.planner.lastSeenFrame;
        display.hiddenOwed = display.planner.owedTicks;
        display.anchored = false;
        return;
    }
    // Back in view: the display clock goes on from the frame the hidden page reached, and the
    // screen is put up to date at once.
    const HostClock::time_point now = HostClock::now();
    display.timeline.epoch += now - display.timeline.frameStart(display.hiddenSeen);
    display.planner.start(display.timeline.frameAt(now));
    screenPresentIfChanged();
}

// The run is ending: Esc is held and the frames pass without waiting or showing anything.
void idleWhileClosing() {
    audioSilence();
    keyboardControllerDeliver(kScanEscMake);
    if (timerSynchronised()) {
        raiseInterrupt(kTimerVector);
    }
}

void waitWhilePaused() {
    while (pauseActive() && !hostCloseRequested()) {
        screenPresentIfChanged();
        pageSleepMs(kPausedLookMs);
        inputDrain();
    }
    if (pauseActive()) {
        pauseToggle(); // the run ends: the clock goes on, so it can
        audioPause(false);
    }
    DisplayTiming& display = timing();
    display.timeline.epoch += pauseTakeResumeShift();
    display.planner.hostWaited(display.timeline.frameAt(HostClock::now()));
    display.anchored = false; // the worklet stood still meanwhile
}

int msUntil(HostClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - HostClock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

// In view: as the desktop's host, a tick at each frame boundary, the screen shown when the
// program is back waiting.
bool visibleTickDue() {
    DisplayTiming& display = timing();
    TickPlanner& planner = display.planner;
    planner.programReturned(display.timeline.frameAt(HostClock::now()));
    audioPump(false);
    if (planner.owedTicks == 0) {
        screenPresentIfChanged();
    }
    if (planner.takeTick()) {
        return true;
    }
    pageSleepMs(msUntil(display.timeline.frameStart(planner.nextBoundary())));
    planner.hostWaited(display.timeline.frameAt(HostClock::now()));
    return planner.takeTick();
}

// Hidden: every frame the audio clock passed is a tick, up to kMaxHiddenCatchUpFrames.
bool hiddenTickDue() {
    DisplayTiming& display = timing();
    const auto count = [&display] {
        const std::int64_t frame = hiddenFrameNow();
        if (frame > display.hiddenSeen) {
            display.hiddenOwed =
                std::min(display.hiddenOwed + frame - display.hiddenSeen, kMaxHiddenCatchUpFrames);
            display.hiddenSeen = frame;
        }
    };
    count();
    audioPump(true);
    if (display.hiddenOwed == 0) {
        pageSleepMs(static_cast<int>(1000.0 / kDisplayHz) + 1);
        count();
    }
    if (display.hiddenOwed == 0) {
        return false;
    }
    --display.hiddenOwed;
    return true;
}

bool framePassed = false;
bool setupShown = false;

} // namespace

void hostIdle() {
    if (hostCloseRequested()) {
        idleWhileClosing();
        return;
    }
    if (setupShown) {
        setupShown = false;
        pageConfigMayHaveChanged(); // the kit writes the answers right after the dialog
    }
    if (framePassed) {
        framePassed = false;
        inputFramePassed();
    }
    inputDrain();
    if (pauseActive()) {
        waitWhilePaused();
        return;
    }
    followVisibility();
    const bool tick = timing().hidden ? hiddenTickDue() : visibleTickDue();
    inputDrain();
    if (!tick || hostCloseRequested()) {
        return;
    }
    mediaSessionFollow();
    framePassed = true;
    if (timerSynchronised()) {
        raiseInterrupt(kTimerVector);
        pageTicked();
    }
}

bool hostCloseRequested() {
    return pageCloseRequested();
}

// The time the run stood paused does not count, so the elapsed-time readout stands with it.
std::int32_t hostCalendarSeconds() {
    const auto now = std::chrono::system_clock::now() -
                     std::chrono::duration_cast<std::chrono::system_clock::duration>(pausedTotal());
    return static_cast<std::int32_t>(
        std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count());
}

double hostRasterPhase() {
    return timing().timeline.phaseAt(HostClock::now());
}

namespace {

// The BIOS cursor blinks every 16 frames of the 70 Hz text mode: 8 frames shown, 8 hidden.
constexpr int kCursorBlinkMs = 8 * 1000 / 70;
constexpr int kFirstTypedCharacter = 32;

bool dialogKey(const PageEvent& event, SetupKey* out) {
    if (event.code == "ArrowUp") {
        *out = {SetupKeyKind::Up, 0};
    } else if (event.code == "ArrowDown") {
        *out = {SetupKeyKind::Down, 0};
    } else if (event.code == "Enter" || event.code == "NumpadEnter") {
        *out = {SetupKeyKind::Enter, 0};
    } else if (event.code == "Escape") {
        *out = {SetupKeyKind::Escape, 0};
    } else if (event.code == "Backspace") {
        *out = {SetupKeyKind::Backspace, 0};
    } else if (event.character >= kFirstTypedCharacter && event.character <= 255) {
        *out = {SetupKeyKind::Character, static_cast<unsigned char>(event.character)};
    } else {
        return false;
    }
    return true;
}

void drawDialog(const SetupDialog& dialog, bool cursorPhaseShown) {
    SetupScreen screen;
    setupLayOut(dialog, &screen);
    TextConsole& console = screenConsole();
    console.cells = screen.cells;
    console.cursorShown = screen.cursorShown;
    if (screen.cursorShown) {
        console.cursorRow = screen.cursorRow;
        console.cursorColumn = screen.cursorColumn;
    }
    screenShowText(cursorPhaseShown);
}

} // namespace

// The dialog in the canvas's text mode, answered with the page's keys; leaving the page (another
// disk opened) cancels it.
void hostRunSetupDialog(SetupDialog* dialog) {
    bool cursorPhase = true;
    while (dialog->status == SetupStatus::Asking) {
        drawDialog(*dialog, cursorPhase);
        pageSleepMs(kCursorBlinkMs);
        cursorPhase = !cursorPhase;
        if (hostCloseRequested()) {
            setupDialogCancel(dialog);
            break;
        }
        for (PageEvent event = pageNextEvent();
             event.kind != PageEventKind::None && dialog->status == SetupStatus::Asking;
             event = pageNextEvent()) {
            SetupKey key;
            if (event.kind == PageEventKind::KeyDown && dialogKey(event, &key)) {
                setupDialogKey(dialog, key);
                cursorPhase = true;
            }
        }
    }
    drawDialog(*dialog, true);
    screenConsole().cursorShown = true;
    setupShown = true;
}
