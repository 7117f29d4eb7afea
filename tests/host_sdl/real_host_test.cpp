// The real vortelix on a virtual X server: its window appears, keys reach it, and SIGTERM or
// SIGINT end the run the program's own way.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>

#include "data/exit_page.h"
#include "host/sdl/video/gpu_probe.h"
#include "pc/adapter.h"
#include "pc/little_endian.h"
#include "pc/text_page.h"
#include "real_host_runner.h"
#include "support/fixture_disk.h"
#include "support/sim_runner.h"
#include "text_cells.h"
#include "vortelix_version.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 60s;
// A run that ends the program's way after a close takes a blink; a normal one tens of seconds.
constexpr auto kCloseTimeout = 5s;
constexpr int kRecordingPieces = 5; // of two seconds each, at most, to hear the music
constexpr int kMusicLevel = 1000;   // a loudest sample above it is the music, past its fade-in
constexpr auto kNormalRunTimeout = 150s;
constexpr int kExitCursorRow = 23; // where the exit page leaves the cursor

VirtualServer server;
fs::path framebuffer; // where the server keeps its screen

class RealHost : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/vortelix-fb-XXXXXX";
        if (!commandOutput("command -v xdotool").empty() && mkdtemp(pattern) != nullptr) {
            framebuffer = pattern;
            server.start(framebuffer);
        }
    }
    static void TearDownTestSuite() {
        server.stop();
        std::error_code ignored;
        fs::remove_all(framebuffer, ignored);
    }

    void SetUp() override {
        if (!fs::exists(fs::path(VORTELIX_DISK_DIR) / "VORTELIX.GFX")) {
            GTEST_SKIP() << "no demo disk at " << VORTELIX_DISK_DIR << " (build demo_disk)";
        }
        if (server.display().empty()) {
            GTEST_SKIP() << "Xvfb and xdotool are needed";
        }
        disk_ = std::make_unique<DiskCopy>(VORTELIX_DISK_DIR);
        ASSERT_EQ(fs::file_size(disk_->path() / "VORTELIX.CFG"), 14u);
    }

    void launch(const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        ASSERT_TRUE(run_.start(VORTELIX_PATH, "", disk_->path(), server.display(), environment));
    }

    std::string xdotool(const std::string& arguments) {
        return commandOutput("DISPLAY=" + server.display() + " xdotool " + arguments +
                             " 2>/dev/null");
    }

    void expectExitPageOnStdout() {
        // Standard output is a file, so the page comes as 25 lines with colour sequences.
        const std::string expected =
            renderTextPage(exitPage.data(), kExitCursorRow, 0, /*terminal=*/false);
        EXPECT_EQ(readWholeFile(disk_->path() / "stdout.txt"), expected);
    }

    std::string errors() { return readWholeFile(disk_->path() / "stderr.txt"); }

    std::unique_ptr<DiskCopy> disk_;
    ChildRun run_;
};

class RealHostSignal : public RealHost, public ::testing::WithParamInterface<int> {};

TEST_P(RealHostSignal, EndsTheRunTheProgramsWayAtOnce) {
    launch();
    ASSERT_FALSE(waitForVortelixWindow(server.display(), kWindowTimeout).empty())
        << "no window; stderr: " << errors();
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(run_.signal(GetParam()));
    const std::optional<ChildExit> exit = run_.wait(kCloseTimeout);
    ASSERT_TRUE(exit.has_value()) << "still running " << kCloseTimeout.count() << " s later";
    RecordProperty("closeMs",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - sent)
                                        .count()));
    EXPECT_EQ(exit->status, 0) << errors();
    expectExitPageOnStdout();
}

INSTANTIATE_TEST_SUITE_P(Signals, RealHostSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

struct SilenceCase {
    const char* name;
    bool autodetect; // the config leaves the card to detection, else it names the Sound Blaster
    bool outputOpens;
    int status;
};

class RealHostSilence : public RealHost, public ::testing::WithParamInterface<SilenceCase> {};

// Where no sound output opens, one line after the program's own says why nothing was heard: the
// run detection turned silent, and the one whose card could not start.
TEST_P(RealHostSilence, SaysWhyNothingWasHeard) {
    const SilenceCase& c = GetParam();
    if (c.autodetect) {
        const char config[14] = {'\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF',
                                 '\xFF', '\xFF', '\xFF', 0x44,   '\xAC', 0x00,   0x00};
        std::ofstream(disk_->path() / "VORTELIX.CFG", std::ios::binary | std::ios::trunc)
            .write(config, sizeof config);
    }
    std::vector<std::pair<std::string, std::string>> environment;
    if (!c.outputOpens) {
        environment = {{"SDL_AUDIODRIVER", "pulseaudio"},
                       {"PULSE_SERVER", "unix:" + disk_->path().string() + "/no-server"}};
    }
    launch(environment);
    // The window shows the run, or the kit's error until it is closed.
    ASSERT_FALSE(waitForVortelixWindow(server.display(), kWindowTimeout).empty())
        << "no window; stderr: " << errors();
    ASSERT_TRUE(run_.signal(SIGTERM));
    const std::optional<ChildExit> exit = run_.wait(kCloseTimeout);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, c.status) << errors();
    const std::string err = errors();
    const std::string line = "vortelix: no sound was heard: no sound output could be opened (no "
                             "PulseAudio server answered; SDL: ";
    if (c.outputOpens) {
        EXPECT_EQ(err.find("no sound was heard"), std::string::npos) << err;
    } else {
        const std::size_t at = err.find(line);
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_TRUE(err.ends_with(")\n")) << err;
        EXPECT_EQ(err.find('\n', at), err.size() - 1) << "the line is the last one: " << err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealHostSilence,
    ::testing::Values(SilenceCase{"DetectionFindsNothing", true, false, 0},
                      SilenceCase{"TheChosenCardFindsNothing", false, false, 1},
                      SilenceCase{"DetectionFindsTheOutput", true, true, 0}),
    [](const testing::TestParamInfo<SilenceCase>& info) { return info.param.name; });

// Whether the window shows the exit page in its text mode, every cell but the blinking cursor's.
bool windowShowsExitPage(const std::string& window) {
    const std::optional<WindowGeometry> geometry = geometryOf(server.display(), window);
    const std::optional<ScreenImage> screen = readScreen(framebuffer);
    const std::optional<TextCells> cells =
        geometry && screen ? textCellsIn(*geometry, *screen) : std::nullopt;
    if (!cells) {
        return false;
    }
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            const std::size_t at = static_cast<std::size_t>(row * kTextColumns + column) * 2;
            if ((row != kExitCursorRow || column != 0) &&
                !cellShows(*screen, *cells, row, column, exitPage[at], exitPage[at + 1])) {
                return false;
            }
        }
    }
    return true;
}

// Keys sent to the window reach the program: a song key, then Esc held, which leads through the
// rest of the intro and the credits to a normal exit (about 35 s of real time). Without a
// terminal the exit page is shown in the window until a key is pressed.
TEST_F(RealHost, KeysReachTheProgram) {
    launch();
    const std::string window = waitForVortelixWindow(server.display(), kWindowTimeout);
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << errors();
    xdotool("windowfocus " + window);
    xdotool("key F3");
    xdotool("keydown Escape");
    const auto deadline = std::chrono::steady_clock::now() + kNormalRunTimeout;
    bool pageShown = false;
    while (!pageShown && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
        pageShown = windowShowsExitPage(window);
    }
    xdotool("keyup Escape");
    ASSERT_TRUE(pageShown) << "the exit page did not appear in the window; stderr: " << errors();
    EXPECT_FALSE(run_.wait(0ms).has_value()) << "the window did not wait for a key";
    // The title follows the page's show at exit, a moment after it.
    std::string title;
    for (int look = 0; look < 100 && title != "Vortelix - press a key to close\n"; ++look) {
        std::this_thread::sleep_for(50ms);
        title = xdotool("getwindowname " + window);
    }
    EXPECT_EQ(title, "Vortelix - press a key to close\n");
    xdotool("key space");
    const std::optional<ChildExit> exit = run_.wait(kCloseTimeout);
    ASSERT_TRUE(exit.has_value()) << "a key did not end the run";
    EXPECT_EQ(exit->status, 0) << errors();
    expectExitPageOnStdout();
}

// The frame's wait wakes for what the X server sends and reads it: a wait that left a key's
// events unread would find the connection readable at once, again and again, and take a core
// until the next timed look. Keys come every tenth of a second for two seconds; the program
// ignores this one.
TEST_F(RealHost, KeysDoNotKeepTheWaitTurning) {
    launch();
    const std::string window = waitForVortelixWindow(server.display(), kWindowTimeout);
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << errors();
    xdotool("windowfocus " + window);
    std::this_thread::sleep_for(1s); // past the start
    const std::optional<double> before = run_.cpuSecondsSoFar();
    const auto start = std::chrono::steady_clock::now();
    for (int press = 0; press < 20; ++press) {
        xdotool("key --window " + window + " x");
        std::this_thread::sleep_for(100ms);
    }
    const std::optional<double> after = run_.cpuSecondsSoFar();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(before && after) << "the run ended; stderr: " << errors();
    // A wait that turns takes most of a core (0.7 of one here when the pump after a wake was left
    // out); the run itself, under a fifth of one even with the sanitizers.
    EXPECT_LT((*after - *before) / elapsed.count(), 0.5);
}

// Whether the program opened a file of this name in the folder since the last look (inotify).
class FileOpens {
  public:
    explicit FileOpens(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) {
            inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
        }
    }
    ~FileOpens() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    bool watching() const { return fd_ >= 0; }
    bool opened(const std::string& name) {
        alignas(inotify_event) char buffer[4096];
        bool seen = false;
        ssize_t got;
        while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && name == event->name) {
                    seen = true;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
        return seen;
    }

  private:
    int fd_;
};

// Taps, a key pressed and released at once (xdotool's key with no delay), reach the program:
// the program looks at the last byte once a frame, so the host holds each release until the
// press has had a frame. Once the intro is over (about 17 s), a tap of F3 loads its song and one
// tap of Esc ends the main loop; the credits lead to a normal exit (about 40 s in all).
TEST_F(RealHost, TapsReachTheProgram) {
    FileOpens opens(disk_->path());
    ASSERT_TRUE(opens.watching());
    launch();
    const std::string window = waitForVortelixWindow(server.display(), kWindowTimeout);
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << errors();
    xdotool("windowfocus " + window);
    std::this_thread::sleep_for(20s);
    bool loaded = false;
    for (int tap = 0; tap < 6 && !loaded; ++tap) { // a few, should the intro run late
        xdotool("key --delay 0 F3");
        std::this_thread::sleep_for(1s);
        loaded = opens.opened("RUSH.MOD");
    }
    ASSERT_TRUE(loaded) << "a tap of F3 did not change the song";
    xdotool("key --delay 0 Escape");
    // Without a terminal the run ends on the exit page in the window, which a tap ends too.
    const auto deadline = std::chrono::steady_clock::now() + kNormalRunTimeout;
    bool pageShown = false;
    while (!pageShown && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
        pageShown = windowShowsExitPage(window);
    }
    ASSERT_TRUE(pageShown) << "a tap of Esc did not end the run";
    xdotool("key --delay 0 space");
    const std::optional<ChildExit> exit = run_.wait(kCloseTimeout);
    ASSERT_TRUE(exit.has_value()) << "a tap did not end the exit page";
    EXPECT_EQ(exit->status, 0) << errors();
    expectExitPageOnStdout();
}

// Another client kills the window, so the X connection goes: the run ends the program's own way
// at once, says why, and leaves the exit page. Xlib's exit(1) used to run the exit routines into
// SDL, which waited on the dead server at 70% of a core.
TEST_F(RealHost, LosingTheDisplayEndsTheRun) {
    launch();
    const std::string window = waitForVortelixWindow(server.display(), kWindowTimeout);
    ASSERT_FALSE(window.empty()) << "no window; stderr: " << errors();
    std::this_thread::sleep_for(1s); // into the intro's frames
    // A write on the dead connection fails in Xlib, which then ends the run, rather than
    // SIGPIPE ending the process in the middle of it.
    const std::string ignored = processStatusField(run_.pid(), "SigIgn");
    ASSERT_FALSE(ignored.empty());
    EXPECT_NE(std::stoull(ignored, nullptr, 16) & (1ULL << (SIGPIPE - 1)), 0U)
        << "signals ignored: " << ignored;
    xdotool("windowkill " + window);
    const std::optional<ChildExit> exit = run_.wait(kCloseTimeout);
    ASSERT_TRUE(exit.has_value()) << "still running " << kCloseTimeout.count()
                                  << " s after the display went; stderr: " << errors();
    EXPECT_EQ(exit->status, 0) << errors();
    EXPECT_NE(errors().find("vortelix: the connection to the X display was lost; the run ends\n"),
              std::string::npos)
        << errors();
    expectExitPageOnStdout();
}

// The start-up tune, fading in from the start of the intro, reaches SDL's audio output: its
// disk driver writes what the device plays, 16-bit stereo as the config asks.
TEST_F(RealHost, MusicReachesTheAudioOutput) {
    const fs::path output = disk_->path() / "audio.raw";
    launch({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", output.string()}});
    ASSERT_FALSE(waitForVortelixWindow(server.display(), kWindowTimeout).empty())
        << "no window; stderr: " << errors();
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(run_.signal(SIGTERM));
    const std::optional<ChildExit> exit = run_.wait(kCloseTimeout);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0) << errors();

    const std::string bytes = readWholeFile(output);
    ASSERT_GT(bytes.size(), 4096u) << "no audio written";
    EXPECT_EQ(bytes.size() % 4, 0u) << "not whole 16-bit stereo frames";
    int loudest = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(
            readLe16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i));
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(loudest, 1000) << "only silence reached the output";
}

// With a sound server about, the music goes straight to it on a stream of the program's own:
// a private PulseAudio with a null sink hears the start-up tune on its monitor, and SDL's audio
// threads are not started beside it.
TEST_F(RealHost, MusicReachesAPulseAudioSink) {
    const std::string pulseaudio = commandOutput("command -v pulseaudio | tr -d '\\n'");
    if (pulseaudio.empty() || commandOutput("command -v parec").empty()) {
        GTEST_SKIP() << "pulseaudio and parec (pulseaudio-utils) are needed";
    }
    const fs::path home = disk_->path() / "pulse-home";
    const fs::path runtime = disk_->path() / "pulse-runtime";
    fs::create_directories(home);
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const std::vector<std::pair<std::string, std::string>> environment{
        {"HOME", home.string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"PULSE_SERVER", "unix:" + (runtime / "pulse" / "native").string()}};
    std::string shellEnvironment;
    for (const auto& [name, value] : environment) {
        shellEnvironment += name + "='" + value + "' ";
    }
    ChildRun sound;
    ASSERT_TRUE(sound.start(pulseaudio,
                            "-n --daemonize=no --exit-idle-time=-1 -L module-native-protocol-unix"
                            " -L module-null-sink",
                            home, "", environment));
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        up = commandOutput(shellEnvironment + "pactl info >/dev/null 2>&1 && echo up") == "up\n";
        if (!up) {
            std::this_thread::sleep_for(50ms);
        }
    }
    ASSERT_TRUE(up) << "pulseaudio did not start: " << readWholeFile(home / "stderr.txt");

    // SDL's driver left to the program, or PulseAudio named.
    for (const char* driver : {"", "pulseaudio"}) {
        SCOPED_TRACE(std::string("SDL_AUDIODRIVER=") + driver);
        std::vector<std::pair<std::string, std::string>> programEnvironment = environment;
        programEnvironment.emplace_back("SDL_AUDIODRIVER", driver);
        launch(programEnvironment);
        ASSERT_FALSE(waitForVortelixWindow(server.display(), kWindowTimeout).empty())
            << "no window; stderr: " << errors();
        // Two seconds at a time until the music is heard: the recorder may connect late on a
        // loaded machine, and the intro's music fades in from silence.
        const fs::path heard = disk_->path() / "heard.raw";
        std::size_t recorded = 0;
        int loudest = 0;
        for (int piece = 0; piece < kRecordingPieces && loudest <= kMusicLevel; ++piece) {
            commandOutput(shellEnvironment +
                          "timeout 2 parec -d null.monitor --raw --format=s16le --rate=44100"
                          " --channels=2 >'" +
                          heard.string() + "' 2>/dev/null");
            const std::string bytes = readWholeFile(heard);
            recorded += bytes.size();
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                const auto sample = static_cast<std::int16_t>(
                    readLe16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i));
                loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
            }
        }
        const int threads = threadsOf(run_.pid());
        const std::string streams = commandOutput(shellEnvironment + "pactl list sink-inputs");
        ASSERT_TRUE(run_.signal(SIGTERM));
        const std::optional<ChildExit> exit = run_.wait(kCloseTimeout);
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(exit->status, 0) << errors();

        // The program's own stream, not SDL's ("Playback Stream").
        EXPECT_NE(streams.find("media.name = \"Music\""), std::string::npos) << streams;
        EXPECT_NE(streams.find("application.name = \"Vortelix\""), std::string::npos);
        EXPECT_GE(threads, 1);
        EXPECT_LE(threads, 4) << "the program and the sound server's client at most";
        ASSERT_GT(recorded, 4096u) << "nothing recorded from the sink";
        EXPECT_GT(loudest, kMusicLevel) << "only silence reached the sink";
    }
}

// Without a GPU the window shows the screen through its own pixels, and nothing of OpenGL is
// loaded to find that out: no GL library mapped, no rasterizer threads.
TEST_F(RealHost, WithoutAGpuNoOpenGlIsLoaded) {
    if (renderNodeIn("/dev/dri")) {
        GTEST_SKIP() << "this machine has a GPU: the renderer is used";
    }
    launch();
    ASSERT_FALSE(waitForVortelixWindow(server.display(), kWindowTimeout).empty())
        << "no window; stderr: " << errors();
    std::this_thread::sleep_for(1s); // the intro is drawing and playing
    const std::string proc = "/proc/" + std::to_string(run_.pid());
    std::istringstream maps(readWholeFile(proc + "/maps"));
    std::vector<std::string> glMapped;
    for (std::string line; std::getline(maps, line);) {
        for (const char* library : {"libGL", "libEGL", "libOpenGL", "_dri.so", "libLLVM"}) {
            if (line.find(library) != std::string::npos) {
                glMapped.push_back(line.substr(line.rfind(' ') + 1));
            }
        }
    }
    EXPECT_TRUE(glMapped.empty()) << (glMapped.empty() ? "" : glMapped.front());
    const int threads = threadsOf(run_.pid());
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, 4) << "the program, SDL's audio and the sound server's client at most";
    ASSERT_TRUE(run_.signal(SIGTERM));
    const std::optional<ChildExit> exit = run_.wait(kCloseTimeout);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0) << errors();
}

// Without a desktop there is no VBE display: the program says it cannot set the mode and ends
// its own way, status 0, as on a PC without VBE.
TEST(RealHostWithoutDesktop, TheProgramReportsTheVideoModeFailure) {
    if (!fs::exists(fs::path(VORTELIX_DISK_DIR) / "VORTELIX.GFX")) {
        GTEST_SKIP() << "no demo disk at " << VORTELIX_DISK_DIR << " (build demo_disk)";
    }
    const struct {
        const char* display;
        const char* reason; // the host's line on stderr after the program's message
    } cases[] = {
        {"", "DISPLAY is not set"},
        {":4095", "the X server :4095 did not accept a connection"}, // one nobody serves
    };
    for (const auto& [display, reason] : cases) {
        SCOPED_TRACE(display);
        DiskCopy disk(VORTELIX_DISK_DIR);
        ChildRun run;
        ASSERT_TRUE(run.start(VORTELIX_PATH, "", disk.path(), display));
        const std::optional<ChildExit> exit = run.wait(kCloseTimeout);
        ASSERT_TRUE(exit.has_value()) << "still running without a display";
        EXPECT_EQ(exit->status, 0);
        const std::string out = readWholeFile(disk.path() / "stdout.txt");
        EXPECT_NE(out.find("video mode"), std::string::npos) << out;
        EXPECT_TRUE(out.ends_with("Fatal Error")) << out;
        const std::string err = readWholeFile(disk.path() / "stderr.txt");
        EXPECT_TRUE(
            err.ends_with("vortelix: no display could be opened: " + std::string(reason) + "\n"))
            << err;
    }
}

struct UnsavableCase {
    const char* name;
    const char* fileInTheWay; // under the test's folder
    bool xdgSet;              // else the home's .config is where the settings go
};

class RealHostInstalledDisk : public testing::TestWithParam<UnsavableCase> {};

// Started from an empty folder, the installed program plays the installed disk, whose settings go
// to the user's folder: where they could not be saved, it says so and why before any dialog, and
// ends with the refusal's status.
TEST_P(RealHostInstalledDisk, RefusesADialogWhoseAnswersCannotBeSaved) {
    const UnsavableCase& c = GetParam();
    const fs::path root = makeTempDir();
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "here");
    const fs::path program = root / "prefix/bin/vortelix";
    fs::copy_file(VORTELIX_PATH, program);
    const fs::path disk = fs::weakly_canonical(root / "prefix/bin" / VORTELIX_DISK_FROM_BIN);
    fs::create_directories(disk);
    {
        fixture::DiskOptions options;
        options.sound = fixture::SoundChoice::None;
        const fixture::FixtureDisk source(options);
        for (const auto& entry : fs::directory_iterator(source.dir())) {
            fs::copy_file(entry.path(), disk / entry.path().filename());
        }
    }
    fs::create_directories((root / c.fileInTheWay).parent_path());
    writeFile(root / c.fileInTheWay, "keep");
    const fs::path settings =
        c.xdgSet ? root / "xdg/vortelix/VORTELIX.CFG" : root / "home/.config/vortelix/VORTELIX.CFG";
    ChildRun run;
    std::vector<std::pair<std::string, std::string>> environment = {
        {"HOME", (root / "home").string()}};
    environment.emplace_back("XDG_CONFIG_HOME", c.xdgSet ? (root / "xdg").string() : "");
    ASSERT_TRUE(run.start(program.string(), "", root / "here", "", environment));
    const std::optional<ChildExit> exit = run.wait(kCloseTimeout);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 2);
    EXPECT_EQ(readWholeFile(root / "here/stdout.txt"), "");
    EXPECT_EQ(readWholeFile(root / "here/stderr.txt"),
              "vortelix: " + (root / c.fileInTheWay).string() +
                  ": not a folder, so the sound setup's answers cannot be saved in " +
                  settings.string() + "\n");
    EXPECT_EQ(readWholeFile(root / c.fileInTheWay), "keep");
    EXPECT_FALSE(fs::exists(disk / "VORTELIX.CFG"));
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealHostInstalledDisk,
    testing::Values(UnsavableCase{"AFileWhereTheConfigFolderGoes", "xdg/vortelix", true},
                    UnsavableCase{"AFileWhereTheHomesConfigGoes", "home/.config", false}),
    [](const testing::TestParamInfo<UnsavableCase>& info) { return info.param.name; });

// The still screen: a grey ramp, colour x / 10 at column x, over the first bank's bytes (rows 0
// to 101 and the first 256 pixels of row 102); colour 0, black, below.
std::uint32_t stillScreenColour(int x, int y) {
    constexpr int kFirstBankBytes = 0x10000;
    if (y * kScreenWidth + x >= kFirstBankBytes) {
        return 0;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(x / 10);
    const std::uint32_t grey = (v << 2) | (v >> 4);
    return grey << 16 | grey << 8 | grey;
}

// Counts the window's pixels that differ from the still screen at the largest whole scale that
// fits, centred, black around it.
int pictureMismatches(const ScreenImage& screen, const WindowGeometry& window) {
    const int scale = std::min(window.width / kScreenWidth, window.height / kScreenHeight);
    if (scale < 1 || window.x < 0 || window.y < 0 || window.x + window.width > screen.width ||
        window.y + window.height > screen.height) {
        ADD_FAILURE() << "the window is not where the test can see all of it";
        return -1;
    }
    const int left = (window.width - kScreenWidth * scale) / 2;
    const int top = (window.height - kScreenHeight * scale) / 2;
    int wrong = 0;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const int sx = x - left;
            const int sy = y - top;
            const bool inside =
                sx >= 0 && sy >= 0 && sx < kScreenWidth * scale && sy < kScreenHeight * scale;
            const std::uint32_t expected = inside ? stillScreenColour(sx / scale, sy / scale) : 0;
            const std::uint32_t actual = screen.at(window.x + x, window.y + y);
            if (actual != expected && ++wrong <= 3) {
                ADD_FAILURE() << "window pixel " << x << "," << y << " is " << std::hex << actual
                              << ", not " << expected;
            }
        }
    }
    return wrong;
}

struct PresenterCase {
    const char* name;
    std::string renderDriver;                 // SDL_RENDER_DRIVER, when not empty
    std::vector<std::string> serverArguments; // for Xvfb, beyond the usual
    std::string says;                         // the way the still screen reports
};

const PresenterCase kPresenters[] = {
    {"no GPU renderer: the screen's own pixels, shared with the server, which scales them",
     "",
     {},
     "presenting through the window surface, shared with the X server, which scales it\n"},
    {"no GPU renderer and a server without RENDER: the window's own pixels, shared",
     "",
     {"-extension", "RENDER"},
     "presenting through the window surface, shared with the X server\n"},
    {"no GPU renderer and a server that shares no memory: SDL's window surface",
     "",
     {"-extension", "MIT-SHM"},
     "presenting through the window surface\n"},
    {"OpenGL asked for", "opengl", {}, "presenting through the renderer\n"},
    {"SDL's software renderer asked for", "software", {}, "presenting through the renderer\n"},
};

// The still screen run under each presenter on a server of its own: the body gets the server's
// display, the window and the framebuffer's folder while it shows; then the run ends on SIGTERM
// with status 0, and afterExit looks at what it left.
struct PresenterRun {
    const PresenterCase& presenter;
    const std::string& display;
    const std::string& window;
    const fs::path& framebuffer;
};

void forEachPresenter(const std::function<void(const PresenterRun&)>& whileShown,
                      const std::function<void(const PresenterRun&)>& afterExit = {}) {
    if (commandOutput("command -v xdotool").empty()) {
        GTEST_SKIP() << "xdotool is needed";
    }
    char pattern[] = "/tmp/vortelix-fb-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path framebuffer = pattern;
    for (const PresenterCase& c : kPresenters) {
        SCOPED_TRACE(c.name);
        VirtualServer pictureServer;
        if (!pictureServer.start(framebuffer, c.serverArguments)) {
            fs::remove_all(framebuffer);
            GTEST_SKIP() << "Xvfb is needed";
        }
        std::vector<std::pair<std::string, std::string>> environment;
        if (!c.renderDriver.empty()) {
            environment.emplace_back("SDL_RENDER_DRIVER", c.renderDriver);
        }
        ChildRun run;
        ASSERT_TRUE(run.start(STILL_SCREEN_PATH, "6000", framebuffer, pictureServer.display(),
                              environment));
        const std::string window = waitForVortelixWindow(pictureServer.display(), kWindowTimeout);
        ASSERT_FALSE(window.empty()) << readWholeFile(framebuffer / "stderr.txt");
        const PresenterRun shown{c, pictureServer.display(), window, framebuffer};
        whileShown(shown);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(run.signal(SIGTERM));
        const std::optional<ChildExit> exit = run.wait(kCloseTimeout);
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(exit->status, 0);
        if (afterExit) {
            afterExit(shown);
        }
        pictureServer.stop();
    }
    fs::remove_all(framebuffer);
}

// What the window shows is the screen through the DAC, whichever way it is drawn: at the 2x it
// opens with, and after a resize (1x with bars around it), which draws it whole again.
TEST(RealHostPicture, TheWindowShowsTheScreenEveryWayItIsDrawn) {
    forEachPresenter(
        [](const PresenterRun& r) {
            for (const auto& [width, height] : {std::pair{1280, 960}, std::pair{700, 520}}) {
                SCOPED_TRACE(::testing::Message() << width << "x" << height);
                commandOutput("DISPLAY=" + r.display + " xdotool windowsize " + r.window + " " +
                              std::to_string(width) + " " + std::to_string(height));
                std::this_thread::sleep_for(1s); // the resize reaches the program, which draws
                const std::optional<WindowGeometry> geometry = geometryOf(r.display, r.window);
                ASSERT_TRUE(geometry.has_value());
                EXPECT_EQ(std::pair(geometry->width, geometry->height), std::pair(width, height));
                const std::optional<ScreenImage> screen = readScreen(r.framebuffer);
                ASSERT_TRUE(screen.has_value());
                EXPECT_EQ(pictureMismatches(*screen, *geometry), 0);
            }
        },
        [](const PresenterRun& r) {
            EXPECT_NE(readWholeFile(r.framebuffer / "stderr.txt").find(r.presenter.says),
                      std::string::npos)
                << readWholeFile(r.framebuffer / "stderr.txt");
        });
}

// Fullscreen and back, with no window manager to do it: the window covers its display, then has
// its own place and size again, and shows the screen fitted to whichever size it has.
TEST(RealHostPicture, FullscreenAndBackShowTheScreenAtTheWindowsSize) {
    forEachPresenter([](const PresenterRun& r) {
        const std::string xdotool = "DISPLAY=" + r.display + " xdotool ";
        commandOutput(xdotool + "windowfocus --sync " + r.window);
        const std::optional<WindowGeometry> windowed = geometryOf(r.display, r.window);
        ASSERT_TRUE(windowed.has_value());
        const std::optional<ScreenImage> before = readScreen(r.framebuffer);
        ASSERT_TRUE(before.has_value());
        for (const auto& [step, expected] :
             {std::pair{"fullscreen", WindowGeometry{0, 0, before->width, before->height}},
              std::pair{"back", *windowed}}) {
            SCOPED_TRACE(step);
            commandOutput(xdotool + "key alt+Return");
            std::this_thread::sleep_for(1s); // the key reaches the program, which draws
            const std::optional<WindowGeometry> geometry = geometryOf(r.display, r.window);
            ASSERT_TRUE(geometry.has_value());
            EXPECT_EQ(std::tuple(geometry->x, geometry->y, geometry->width, geometry->height),
                      std::tuple(expected.x, expected.y, expected.width, expected.height));
            const std::optional<ScreenImage> screen = readScreen(r.framebuffer);
            ASSERT_TRUE(screen.has_value());
            EXPECT_EQ(pictureMismatches(*screen, *geometry), 0);
        }
    });
}

} // namespace

namespace {

struct CommandLineCase {
    const char* name;
    std::string arguments;
    int status;
    std::string out; // how stdout begins; all of it when whole
    std::string err; // how stderr begins; all of it when whole
    bool whole;
};

class RealHostCommandLine : public testing::TestWithParam<CommandLineCase> {};

// Answered before any window or sound: no display is given, and nothing is written.
TEST_P(RealHostCommandLine, AnswersLikeItsNeighbours) {
    const CommandLineCase& c = GetParam();
    const fs::path folder =
        fs::temp_directory_path() / ("vortelix-cli-" + std::to_string(getpid()));
    fs::create_directories(folder);
    ChildRun run;
    ASSERT_TRUE(run.start(VORTELIX_PATH, c.arguments, folder, ""));
    const std::optional<ChildExit> exit = run.wait(kCloseTimeout);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, c.status);
    const std::string out = readWholeFile(folder / "stdout.txt");
    const std::string err = readWholeFile(folder / "stderr.txt");
    EXPECT_EQ(c.whole ? out : out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(c.whole ? err : err.substr(0, c.err.size()), c.err);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealHostCommandLine,
    testing::Values(
        CommandLineCase{"Help", "--help", 0, "usage: vortelix [OPTIONS] [DISK]\n", "", false},
        CommandLineCase{"ShortHelp", "-h", 0, "usage: vortelix [OPTIONS] [DISK]\n", "", false},
        CommandLineCase{"Version", "--version", 0, "vortelix " VORTELIX_VERSION "\n", "", true},
        CommandLineCase{"UnknownOption", "--bogus", 2, "",
                        "vortelix: unknown option: --bogus\nusage: vortelix", false},
        CommandLineCase{"UnknownShortOption", "-x", 2, "",
                        "vortelix: unknown option: -x\nusage: vortelix", false},
        CommandLineCase{"HelpWithAValue", "--help=x", 2, "",
                        "vortelix: --help takes no argument\nusage: vortelix", false},
        CommandLineCase{"VersionWithAValue", "--version=", 2, "",
                        "vortelix: --version takes no argument\nusage: vortelix", false},
        CommandLineCase{"UnknownOptionWithAValue", "--bogus=1", 2, "",
                        "vortelix: unknown option: --bogus=1\nusage: vortelix", false},
        CommandLineCase{"TwoDisks", "a b", 2, "",
                        "vortelix: unexpected argument: b\nusage:", false},
        CommandLineCase{"NoSuchFolder", "nowhere", 2, "", "vortelix: nowhere: no such folder\n",
                        true},
        // The run's own output file is there before the program starts.
        CommandLineCase{"AFileNotAFolder", "stderr.txt", 2, "",
                        "vortelix: stderr.txt: not a folder\n", true},
        CommandLineCase{"ANameTooLong", std::string(300, 'd'), 2, "",
                        "vortelix: " + std::string(300, 'd') + ": file name too long\n", true},
        CommandLineCase{"NotADisk", ".", 2, "",
                        "vortelix: .: not a Vortelix disk (no VORTELIX.GFX in it)\n", true},
        // A build tree has no installed disk beside the program.
        CommandLineCase{"NoDiskAnywhere", "", 2, "",
                        "vortelix: .: not a Vortelix disk (no VORTELIX.GFX in it); and no demo "
                        "disk is installed beside this program\n",
                        true}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

struct ArchiveRefusal {
    const char* name;
    const char* file;
    std::string bytes;
    std::string err;
};

class RealHostArchiveRefusal : public testing::TestWithParam<ArchiveRefusal> {};

// Refused before any window or sound, with one line, and the archive left as it was.
TEST_P(RealHostArchiveRefusal, SaysWhyInOneLine) {
    const ArchiveRefusal& c = GetParam();
    const fs::path folder = makeTempDir();
    writeFile(folder / c.file, c.bytes);
    const SimResult result = runProgram(VORTELIX_PATH, folder, {c.file}, {},
                                        {"HOME=" + (folder / "home").string(), "XDG_CONFIG_HOME"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(readFile(folder / c.file), c.bytes);
    EXPECT_FALSE(fs::exists(folder / "home"));
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealHostArchiveRefusal,
    testing::Values(
        ArchiveRefusal{"Garbage", "disk.zip", "not an archive at all",
                       "vortelix: disk.zip: not a readable ZIP archive: not a zip archive\n"},
        ArchiveRefusal{"Empty", "disk.ZIP", "",
                       "vortelix: disk.ZIP: not a readable ZIP archive: the file is empty\n"},
        // The end record of an archive that holds nothing: readable, but no disk.
        ArchiveRefusal{"NoMembers", "disk.zip", std::string("PK\5\6") + std::string(18, '\0'),
                       "vortelix: disk.zip: not a Vortelix disk (no VORTELIX.GFX in it)\n"}),
    [](const testing::TestParamInfo<ArchiveRefusal>& info) { return info.param.name; });

class RealHostAnswerUnwritten : public testing::TestWithParam<std::string> {};

// Standard output on a full disk: the answer is lost, so the run fails and says so.
TEST_P(RealHostAnswerUnwritten, FailsWithTheReason) {
    const fs::path folder = makeTempDir();
    const SimResult result = runProgram(
        "/bin/sh", folder, {"-c", "exec \"$0\" \"$@\" >/dev/full", VORTELIX_PATH, GetParam()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "vortelix: cannot write to standard output: No space left on device\n");
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Options, RealHostAnswerUnwritten,
                         testing::Values("--help", "-h", "--version"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.index == 0   ? "Help"
                                    : info.index == 1 ? "ShortHelp"
                                                      : "Version";
                         });

} // namespace
