// Clicks on the main screen in the real window on a virtual X server: a click on a song button
// plays its song, as its F key does, wherever the window puts the screen; a click off the
// buttons does nothing. The fixture disk's buttons are 8 x 6, so the sizes are the disk's own.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "real_host_runner.h"
#include "support/fixture_disk.h"
#include "support/sim_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 640, kHeight = 480;
constexpr auto kMainScreenTimeout = 120s;
constexpr auto kTitleTimeout = 10s;
// Long enough for a click's key to have reached the program and its song to be named.
constexpr auto kNothingHappensWait = 1500ms;

struct Point {
    int x, y;
};
constexpr Point kF5Button{30, 260};
constexpr Point kF6Button{30, 300};
constexpr Point kF7Button{320, 100};
// The first digit of the pattern readout, which the main loop draws from its first pass on: "01".
constexpr Point kPositionReadout{117, 435};

// The colour the window shows for a main palette entry: the DAC's 6 bits, widened again.
std::uint32_t mainColour(std::uint8_t index) {
    const std::vector<std::uint8_t> palette = fixture::mainPaletteBytes();
    std::uint32_t rgb = 0;
    for (int component = 0; component < 3; ++component) {
        const std::uint32_t v = palette[index * 3 + component] >> 2;
        rgb = rgb << 8 | (v << 2 | v >> 4);
    }
    return rgb;
}

class SongClick : public ::testing::Test {
  protected:
    void SetUp() override {
        if (commandOutput("command -v xdotool").empty()) {
            GTEST_SKIP() << "xdotool is needed";
        }
        framebuffer_ = makeTempDir();
        if (!server_.start(framebuffer_)) {
            GTEST_SKIP() << "Xvfb is needed";
        }
    }

    std::string xdotool(const std::string& arguments) {
        return xdotoolOn(server_.display(), arguments);
    }
    std::string title() { return windowTitle(server_.display(), window_); }
    bool titleBecomes(const std::string& wanted) {
        return windowTitleBecomes(server_.display(), window_, wanted, kTitleTimeout);
    }

    // Where the window shows the screen: the largest whole scale that fits, centred.
    struct Fit {
        WindowGeometry window;
        int scale = 0, left = 0, top = 0;
    };
    std::optional<Fit> fit() {
        const std::optional<WindowGeometry> geometry = geometryOf(server_.display(), window_);
        if (!geometry) {
            return std::nullopt;
        }
        Fit f{*geometry};
        f.scale = std::min(geometry->width / kWidth, geometry->height / kHeight);
        f.left = (geometry->width - kWidth * f.scale) / 2;
        f.top = (geometry->height - kHeight * f.scale) / 2;
        return f.scale >= 1 ? std::optional<Fit>(f) : std::nullopt;
    }

    // A left click on the middle of the window pixels that show screen pixel p.
    void click(Point p) {
        const std::optional<Fit> f = fit();
        ASSERT_TRUE(f.has_value()) << "no window geometry";
        const int x = f->left + p.x * f->scale + f->scale / 2;
        const int y = f->top + p.y * f->scale + f->scale / 2;
        xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " +
                std::to_string(y) + " click 1");
    }

    // Whether the window shows screen pixel p in colour rgb.
    bool shows(Point p, std::uint32_t rgb) {
        const std::optional<Fit> f = fit();
        const std::optional<ScreenImage> screen = readScreen(framebuffer_);
        if (!f || !screen) {
            return false;
        }
        const int x = f->window.x + f->left + p.x * f->scale;
        const int y = f->window.y + f->top + p.y * f->scale;
        return x >= 0 && y >= 0 && x < screen->width && y < screen->height &&
               screen->at(x, y) == rgb;
    }

    VirtualServer server_;
    fs::path framebuffer_;
    ChildRun run_;
    std::string window_;
};

TEST_F(SongClick, AClickOnASongButtonPlaysItsSongAndOffTheButtonsNothing) {
    const fixture::FixtureDisk disk;
    ASSERT_TRUE(run_.start(VORTELIX_PATH, "", disk.dir(), server_.display()));
    window_ = waitForVortelixWindow(server_.display(), 60s);
    ASSERT_FALSE(window_.empty()) << readWholeFile(disk.path("stderr.txt"));
    // Keys reach the program's song choice only in the main loop, so the clicks wait for it.
    const auto mainLoopRuns = [&] {
        return shows(kPositionReadout, mainColour(fixture::readoutDigitColour(0))) &&
               shows(kF5Button, mainColour(fixture::buttonUpColour(5)));
    };
    const auto until = std::chrono::steady_clock::now() + kMainScreenTimeout;
    while (!mainLoopRuns() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(mainLoopRuns()) << "the main screen did not come up";

    // Just beside F5's 8 x 6 button on each side, between it and F6, and well off the buttons.
    for (const Point off : {Point{29, 262}, Point{38, 262}, Point{33, 259}, Point{33, 266},
                            Point{33, 290}, Point{300, 200}}) {
        click(off);
    }
    std::this_thread::sleep_for(kNothingHappensWait);
    EXPECT_EQ(title(), "Vortelix") << "a click off the buttons chose a song";

    click({kF5Button.x + 7, kF5Button.y + 5}); // its bottom-right pixel
    EXPECT_TRUE(titleBecomes("Vortelix - Space Halberd"));
    EXPECT_TRUE(shows(kF5Button, mainColour(fixture::buttonDownColour(5))))
        << "F5's button is not drawn pressed";

    // A window of another size shows the screen at 1x with bars around it: F6's top-left pixel
    // is where the fit puts it.
    xdotool("windowsize --sync " + window_ + " 1000 700");
    const std::optional<Fit> resized = fit();
    ASSERT_TRUE(resized.has_value());
    ASSERT_EQ(resized->scale, 1);
    ASSERT_GT(resized->left, 0);
    click(kF6Button);
    EXPECT_TRUE(titleBecomes("Vortelix - Highway Underlined"));

    // Full screen (the window covers the display: the server has no window manager), 2x with bars
    // on either side: a click in the left bar does nothing (without the bar, 2x puts F2's button
    // there), one on F7's button plays it.
    xdotool("windowfocus --sync " + window_ + " key alt+Return");
    for (int look = 0; look < 100 && fit() && fit()->window.width != 1920; ++look) {
        std::this_thread::sleep_for(50ms);
    }
    const std::optional<Fit> full = fit();
    ASSERT_TRUE(full.has_value());
    ASSERT_EQ(full->window.width, 1920);
    ASSERT_EQ(full->scale, 2);
    ASSERT_EQ(full->left, 320);
    xdotool("mousemove --window " + window_ + " 66 284 click 1"); // F2's (33, 142) at 2x
    std::this_thread::sleep_for(kNothingHappensWait);
    EXPECT_EQ(title(), "Vortelix - Highway Underlined") << "a click in the bar chose a song";
    click(kF7Button);
    EXPECT_TRUE(titleBecomes("Vortelix - Bad Mistake"));

    ASSERT_TRUE(run_.signal(SIGTERM));
    const std::optional<ChildExit> exit = run_.wait(5s);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0) << readWholeFile(disk.path("stderr.txt"));
}

} // namespace
