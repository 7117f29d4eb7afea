// The window's X connection going while the program waits for the server's answer, as SDL waits
// for the window to be mapped, unmapped or configured: the wait ends with the connection.
#include "host/sdl/video/display_loss.h"

// Before Xlib, whose macros (None, Bool) would rename gtest's own.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/sdl/video/x11_connection.h"
#include "real_host_runner.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned kSpinLimitSeconds = 10; // a wait still turning then is one that never ends

struct Awaited {
    int type;
    Window window;
};

// What SDL's waits ask for: the event of that type about the window.
Bool isAwaited(Display*, XEvent* event, XPointer arg) {
    const Awaited& awaited = *reinterpret_cast<const Awaited*>(arg);
    if (event->type != awaited.type) {
        return False;
    }
    switch (event->type) {
    case MapNotify:
        return event->xmap.window == awaited.window ? True : False;
    case UnmapNotify:
        return event->xunmap.window == awaited.window ? True : False;
    default:
        return event->xconfigure.window == awaited.window ? True : False;
    }
}

// The child's run: each wait returns once the server is gone, and the loss is known. Exits 0
// then; SIGALRM ends a wait that turns on.
void waitThroughTheLoss(pid_t serverPid) {
    alarm(kSpinLimitSeconds);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::exit(2);
    }
    SDL_Window* window = SDL_CreateWindow("display loss", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    const X11Window x = x11WindowOf(window);
    if (window == nullptr || x.display == nullptr) {
        std::exit(2);
    }
    displayLossWatch(window);
    // The queue read empty first, as the program's look at its events leaves it before a hide.
    XSync(x.display, False);
    while (XPending(x.display) > 0) {
        XEvent taken{};
        XNextEvent(x.display, &taken);
    }
    std::thread ending([serverPid] {
        std::this_thread::sleep_for(300ms); // the first wait is under way
        kill(serverPid, SIGKILL);
    });
    for (const int type : {UnmapNotify, MapNotify, ConfigureNotify}) {
        Awaited awaited{type, x.window};
        XEvent event{};
        XIfEvent(x.display, &event, isAwaited, reinterpret_cast<XPointer>(&awaited));
    }
    ending.join();
    std::exit(displayLost() ? 0 : 3);
}

TEST(DisplayLoss, AWaitForTheServersAnswerEndsWithTheConnection) {
    VirtualServer server;
    if (!server.start()) {
        GTEST_SKIP() << "Xvfb is needed";
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    EXPECT_EXIT(waitThroughTheLoss(server.pid()), ::testing::ExitedWithCode(0), "");
}

} // namespace
