// The real vortelix as a media player on a session bus of the test's own (each test runs inside
// dbus-run-session), reached through playerctl as a desktop's media keys would reach it.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <thread>

#include "real_host_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 60s;
constexpr auto kServiceTimeout = 30s;
// The intro (about 17 s) takes no song keys; past it a tap changes the song within a frame.
constexpr auto kIntroTimeout = 60s;
constexpr auto kChangeTimeout = 10s;
constexpr auto kCloseTimeout = 5s;
constexpr auto kNormalRunTimeout = 150s; // the credits after Esc
constexpr auto kLook = 100ms;

bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kLook);
    }
    return true;
}

std::string withoutNewline(std::string text) {
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// One pass through a module of the disk, as libopenmpt times it.
std::int64_t moduleLengthUs(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const openmpt::module module(in);
    return std::llround(module.get_duration_seconds() * 1e6);
}

class MediaPlayerRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(fs::path(VORTELIX_DISK_DIR) / "VORTELIX.GFX")) {
            GTEST_SKIP() << "no demo disk at " << VORTELIX_DISK_DIR << " (build demo_disk)";
        }
        if (commandOutput("command -v xdotool").empty() ||
            commandOutput("command -v playerctl").empty()) {
            GTEST_SKIP() << "xdotool and playerctl are needed";
        }
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(bus != nullptr && *bus != '\0') << "run inside dbus-run-session";
        ASSERT_TRUE(server_.start()) << "Xvfb did not start";
        disk_ = std::make_unique<DiskCopy>(VORTELIX_DISK_DIR);
    }

    void launch(const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        ASSERT_TRUE(run_.start(VORTELIX_PATH, "", disk_->path(), server_.display(), environment));
        window_ = waitForVortelixWindow(server_.display(), kWindowTimeout);
        ASSERT_FALSE(window_.empty()) << "no window; stderr: " << errors();
        xdotool("windowfocus " + window_);
    }

    // Launched, with the service on the bus.
    void launchOnBus() {
        launch();
        ASSERT_TRUE(eventually([&] { return playerctl("status") == "Playing"; }, kServiceTimeout))
            << "no service on the bus: " << commandOutput("playerctl -l 2>&1")
            << "; stderr: " << errors();
    }

    std::string xdotool(const std::string& arguments) {
        return withoutNewline(commandOutput("DISPLAY=" + server_.display() + " xdotool " +
                                            arguments + " 2>/dev/null"));
    }

    std::string playerctl(const std::string& arguments) {
        return withoutNewline(commandOutput("playerctl -p vortelix " + arguments + " 2>&1"));
    }

    // playerctl following what it is given, a line each change, in a folder of its own; once it
    // has written the first line, what it shows now, it listens.
    fs::path followIn(const std::string& what, ChildRun& follow, const std::string& first) {
        const fs::path folder = disk_->path() / "followed";
        fs::create_directory(folder);
        EXPECT_TRUE(follow.start(withoutNewline(commandOutput("command -v stdbuf")),
                                 "-oL playerctl -p vortelix --follow " + what, folder, ""));
        EXPECT_TRUE(eventually([&] { return readWholeFile(folder / "stdout.txt") == first; },
                               kServiceTimeout))
            << readWholeFile(folder / "stdout.txt");
        return folder;
    }

    std::string windowTitle() { return xdotool("getwindowname " + window_); }

    // Taps the song's key until the service names its song (the intro takes none).
    bool chooseSong(const std::string& key, int trackNumber) {
        return eventually(
            [&] {
                xdotool("key --delay 0 " + key);
                return eventually([&] { return trackNow() == trackNumber; }, 1s);
            },
            kIntroTimeout);
    }

    int trackNow() { return std::atoi(playerctl("metadata xesam:trackNumber").c_str()); }

    std::string errors() { return readWholeFile(disk_->path() / "stderr.txt"); }

    VirtualServer server_;
    std::unique_ptr<DiskCopy> disk_;
    ChildRun run_;
    std::string window_;
};

// The song goes out as a changed property too, which is all playerctl's --follow listens to.
TEST_F(MediaPlayerRun, NamesTheSongASongKeyChose) {
    launchOnBus();
    ChildRun follow;
    const fs::path followed =
        followIn("metadata --format {{status}}:{{xesam:title}}", follow, "Playing:\n");
    ASSERT_TRUE(chooseSong("F3", 3)) << "F3 did not change the song; stderr: " << errors();
    const std::string last = "Playing:Rush To The Moon (rmx)\n";
    EXPECT_TRUE(eventually(
        [&] {
            const std::string titles = readWholeFile(followed / "stdout.txt");
            return titles.size() >= last.size() &&
                   titles.compare(titles.size() - last.size(), last.size(), last) == 0;
        },
        kChangeTimeout))
        << readWholeFile(followed / "stdout.txt");
    EXPECT_EQ(playerctl("metadata mpris:trackid"), "'/org/vortelix/song/3'"); // a path
    EXPECT_EQ(playerctl("metadata xesam:title"), "Rush To The Moon (rmx)");
    EXPECT_EQ(playerctl("metadata xesam:artist"), "Kaldora");
    EXPECT_EQ(playerctl("metadata xesam:album"), "Vortelix");
    EXPECT_EQ(playerctl("metadata mpris:length"),
              std::to_string(moduleLengthUs(disk_->path() / "RUSH.MOD")));
    EXPECT_EQ(playerctl("status"), "Playing");
    EXPECT_TRUE(
        eventually([&] { return windowTitle() == "Vortelix - Rush To The Moon (rmx)"; }, 1s))
        << windowTitle();
}

// Next and Previous press the next or previous song's key: the program changes the song (its
// button, its module) and the window's title and the metadata follow. Round from F12 to F1.
TEST_F(MediaPlayerRun, NextAndPreviousChangeTheSong) {
    launchOnBus();
    const struct {
        const char* key;
        int from;
        const char* command;
        int to;
        const char* title;
    } cases[] = {
        {"F3", 3, "next", 4, "Virtual Snow Balls"},
        {"F3", 3, "previous", 2, "Junk And Funk : Part I"},
        {"F12", 12, "next", 1, "War : Fanfare For Us"},
        {"F1", 1, "previous", 12, "Soft Touch"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(chooseSong(c.key, c.from)) << c.key << " did not change the song";
        playerctl(c.command);
        EXPECT_TRUE(eventually([&] { return trackNow() == c.to; }, kChangeTimeout))
            << c.command << " from " << c.key << ": track " << trackNow();
        EXPECT_EQ(playerctl("metadata xesam:title"), c.title);
        EXPECT_TRUE(
            eventually([&] { return windowTitle() == std::string("Vortelix - ") + c.title; }, 1s))
            << windowTitle();
    }
}

// Play/Pause is the Pause key's pause; the status goes out as a changed property, which is all
// playerctl's --follow listens to.
TEST_F(MediaPlayerRun, PlayPausePausesAndGoesOn) {
    launchOnBus();
    ASSERT_TRUE(chooseSong("F6", 6)) << "F6 did not change the song";
    ChildRun follow;
    const fs::path followed = followIn("status", follow, "Playing\n");
    const struct {
        const char* command;
        const char* status;
        const char* title;
    } cases[] = {
        {"play-pause", "Paused", "Vortelix - Highway Underlined - paused"},
        {"play-pause", "Playing", "Vortelix - Highway Underlined"},
        {"pause", "Paused", "Vortelix - Highway Underlined - paused"},
        {"pause", "Paused", "Vortelix - Highway Underlined - paused"},
        {"play", "Playing", "Vortelix - Highway Underlined"},
        {"play", "Playing", "Vortelix - Highway Underlined"},
        {"stop", "Paused", "Vortelix - Highway Underlined - paused"},
        {"play", "Playing", "Vortelix - Highway Underlined"},
    };
    for (const auto& c : cases) {
        playerctl(c.command);
        EXPECT_TRUE(eventually([&] { return playerctl("status") == c.status; }, kChangeTimeout))
            << c.command << ": " << playerctl("status");
        EXPECT_TRUE(eventually([&] { return windowTitle() == c.title; }, 1s))
            << c.command << ": " << windowTitle();
    }
    // Every change once, after the status at the start; a repeat changes nothing.
    const std::string expected = "Playing\nPaused\nPlaying\nPaused\nPlaying\nPaused\nPlaying\n";
    EXPECT_TRUE(eventually([&] { return readWholeFile(followed / "stdout.txt") == expected; },
                           kChangeTimeout))
        << readWholeFile(followed / "stdout.txt");
}

// Quit ends the run as closing the window does: the program's own way, at once.
TEST_F(MediaPlayerRun, QuitEndsTheRunAsClosingTheWindow) {
    launchOnBus();
    EXPECT_EQ(commandOutput("gdbus call --session --dest org.mpris.MediaPlayer2.vortelix "
                            "--object-path /org/mpris/MediaPlayer2 "
                            "--method org.freedesktop.DBus.Properties.GetAll "
                            "org.mpris.MediaPlayer2 2>&1"),
              "({'CanQuit': <true>, 'CanRaise': <true>, 'HasTrackList': <false>, "
              "'Identity': <'Vortelix'>, 'DesktopEntry': <'vortelix'>, "
              "'SupportedUriSchemes': <@as []>, 'SupportedMimeTypes': <@as []>},)\n");
    EXPECT_EQ(commandOutput("dbus-send --session --print-reply=literal "
                            "--dest=org.mpris.MediaPlayer2.vortelix /org/mpris/MediaPlayer2 "
                            "org.mpris.MediaPlayer2.Quit 2>&1"),
              "");
    const std::optional<ChildExit> exit = run_.wait(kCloseTimeout);
    ASSERT_TRUE(exit.has_value()) << "still running after Quit";
    EXPECT_EQ(exit->status, 0) << errors();
    EXPECT_EQ(errors(), "");
}

// Esc ends the run the program's way; once its frames are over the service has left the bus,
// so nothing waits for an answer while the exit page waits for a key.
TEST_F(MediaPlayerRun, LeavesTheBusWhenTheFramesEnd) {
    launchOnBus();
    ASSERT_TRUE(chooseSong("F3", 3)) << "F3 did not change the song";
    xdotool("key --delay 0 Escape");
    const fs::path page = disk_->path() / "stdout.txt"; // the exit page goes there too
    ASSERT_TRUE(eventually([&] { return !readWholeFile(page).empty(); }, kNormalRunTimeout))
        << "no exit page; stderr: " << errors();
    EXPECT_EQ(commandOutput("playerctl -l 2>&1"), "No players found\n");
    EXPECT_FALSE(run_.wait(0ms).has_value()) << "the window did not wait for a key";
    xdotool("key --delay 0 space");
    const std::optional<ChildExit> exit = run_.wait(kCloseTimeout);
    ASSERT_TRUE(exit.has_value()) << "a key did not end the run";
    EXPECT_EQ(exit->status, 0) << errors();
}

// Without a bus to reach, the run plays as ever and says nothing of it: its title still names
// the song.
TEST_F(MediaPlayerRun, WithoutABusTheRunGoesOn) {
    for (const char* address : {"", "unix:path=/nonexistent/bus"}) {
        SCOPED_TRACE(std::string("DBUS_SESSION_BUS_ADDRESS=") + address);
        launch({{"DBUS_SESSION_BUS_ADDRESS", address}});
        EXPECT_TRUE(eventually(
            [&] {
                xdotool("key --delay 0 F3");
                return eventually(
                    [&] { return windowTitle() == "Vortelix - Rush To The Moon (rmx)"; }, 1s);
            },
            kIntroTimeout))
            << windowTitle();
        EXPECT_EQ(commandOutput("playerctl -l 2>&1"), "No players found\n");
        ASSERT_TRUE(run_.signal(SIGTERM));
        const std::optional<ChildExit> exit = run_.wait(kCloseTimeout);
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(exit->status, 0) << errors();
        EXPECT_EQ(errors(), "");
    }
}

} // namespace
