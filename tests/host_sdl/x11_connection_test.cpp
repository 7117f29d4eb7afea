// The window's X connection under a real X server: a look before a wait sends what Xlib holds
// and reports the events Xlib already read, however they came in.
#include "host/sdl/video/x11_connection.h"

// Before Xlib, whose macros (None, Bool) would rename gtest's own.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "real_host_runner.h"

// SDL's video keeps a D-Bus connection for the process, and libdbus frees its last buffer only
// at its own shutdown, which SDL does not call.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

constexpr int kReadableTimeoutMs = 5000;
constexpr int kPropertyAsks = 200; // 2 s

// An SDL window on its own virtual server, with what its creation brought in taken.
class X11Connection : public testing::Test {
  protected:
    void SetUp() override {
        if (!server_.start()) {
            GTEST_SKIP() << "Xvfb is needed";
        }
        setenv("DISPLAY", server_.display().c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("x11 connection", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        x_ = x11WindowOf(window_);
        ASSERT_NE(x_.display, nullptr);
        XSync(x_.display, False);
        for (int pumps = 0; pumps < 100 && x11EventsPending(x_.display); ++pumps) {
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
        ASSERT_FALSE(x11EventsPending(x_.display));
        other_ = XOpenDisplay(server_.display().c_str());
        ASSERT_NE(other_, nullptr);
    }

    void TearDown() override {
        if (other_ != nullptr) {
            XCloseDisplay(other_);
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    VirtualServer server_;
    SDL_Window* window_ = nullptr;
    X11Window x_;
    Display* other_ = nullptr; // a second client of the same server
};

TEST_F(X11Connection, AnEventReadOnTheWayToAReplyIsReported) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = x_.window;
    message.xclient.message_type = XInternAtom(other_, "VORTELIX_TEST", False);
    message.xclient.format = 32;
    XSendEvent(other_, x_.window, False, NoEventMask, &message);
    XFlush(other_);
    pollfd readable{ConnectionNumber(x_.display), POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, kReadableTimeoutMs), 1);
    // A round trip reads the event with the reply: the descriptor no longer shows it.
    XSync(x_.display, False);
    EXPECT_TRUE(x11EventsPending(x_.display));
}

TEST_F(X11Connection, ARequestMadeSinceTheLastLookIsSent) {
    const Atom name = XInternAtom(x_.display, "VORTELIX_TEST", False);
    XSync(x_.display, False);
    ASSERT_FALSE(x11EventsPending(x_.display));
    const unsigned char value[] = {1};
    XChangeProperty(x_.display, x_.window, name, XA_CARDINAL, 8, PropModeReplace, value, 1);
    x11EventsPending(x_.display);
    // The other client sees the property only if the request left this one; the server may take
    // the other client's question first, so it asks until it sees it or gives up.
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    for (int ask = 0; ask < kPropertyAsks && type == None; ++ask) {
        if (data != nullptr) {
            XFree(data);
            data = nullptr;
        }
        if (ask > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(XGetWindowProperty(other_, x_.window, name, 0, 1, False, AnyPropertyType, &type,
                                     &format, &items, &after, &data),
                  Success);
    }
    EXPECT_EQ(type, XA_CARDINAL);
    EXPECT_EQ(items, 1u);
    if (data != nullptr) {
        XFree(data);
    }
}

struct WindowManagerCase {
    const char* name;
    bool checkWindowNamesItself;        // as a running manager's does
    bool checkWindowGone;               // the manager left its properties on the root
    std::vector<std::string> supported; // _NET_SUPPORTED
    bool takesFullscreen;
};

void PrintTo(const WindowManagerCase& c, std::ostream* out) {
    *out << c.name;
}

class X11WindowManager : public X11Connection,
                         public testing::WithParamInterface<WindowManagerCase> {
  protected:
    // The other client plays the window manager, as far as the case goes.
    void actAsWindowManager(const WindowManagerCase& c) {
        const Window root = DefaultRootWindow(other_);
        const Window check = XCreateSimpleWindow(other_, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom checkName = XInternAtom(other_, "_NET_SUPPORTING_WM_CHECK", False);
        XChangeProperty(other_, root, checkName, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
        if (c.checkWindowNamesItself) {
            XChangeProperty(other_, check, checkName, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&check), 1);
        }
        std::vector<Atom> atoms;
        for (const std::string& name : c.supported) {
            atoms.push_back(XInternAtom(other_, name.c_str(), False));
        }
        XChangeProperty(other_, root, XInternAtom(other_, "_NET_SUPPORTED", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(atoms.data()),
                        static_cast<int>(atoms.size()));
        if (c.checkWindowGone) {
            XDestroyWindow(other_, check);
        }
        XSync(other_, False);
    }
};

// Asked on SDL's own connection, whose error handler would end the run at a refused request.
TEST_P(X11WindowManager, TakesFullscreenOnlyWhenOneRunsThatSaysSo) {
    const WindowManagerCase& c = GetParam();
    if (!c.supported.empty()) { // else no client plays the manager
        actAsWindowManager(c);
    }
    EXPECT_EQ(x11WindowManagerTakesFullscreen(x_.display), c.takesFullscreen);
}

const std::vector<std::string> kFullscreenManager = {"_NET_SUPPORTED", "_NET_WM_STATE",
                                                     "_NET_WM_STATE_FULLSCREEN"};

INSTANTIATE_TEST_SUITE_P(
    Cases, X11WindowManager,
    testing::Values(
        WindowManagerCase{"NoWindowManager", false, false, {}, false},
        WindowManagerCase{"OneThatMakesWindowsFullscreen", true, false, kFullscreenManager, true},
        WindowManagerCase{"OneWithoutFullscreen",
                          true,
                          false,
                          {"_NET_SUPPORTED", "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT"},
                          false},
        WindowManagerCase{"OneThatHasGone", true, true, kFullscreenManager, false},
        WindowManagerCase{"ACheckWindowThatNamesNoOne", false, false, kFullscreenManager, false}),
    [](const testing::TestParamInfo<WindowManagerCase>& info) { return info.param.name; });

} // namespace
