// The host's own keys in the real window on a virtual X server: Ctrl+F5 saves the screen as the
// window shows it, Pause stands the run still and goes on, and the program sees none of them.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "host/capture/video_output.h"
#include "real_host_runner.h"
#include "support/png_reader.h"
#include "support/sim_runner.h"
#include "support/video_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 640, kHeight = 480;
// Button F5 raised; a song key that reached the program would draw it pressed.
constexpr int kButtonX = 30, kButtonY = 260, kButtonWidth = 40, kButtonHeight = 36;
constexpr std::uint64_t kMainScreenTick = 1500;

class RealHostKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(fs::path(VORTELIX_DISK_DIR) / "VORTELIX.GFX")) {
            GTEST_SKIP() << "no demo disk at " << VORTELIX_DISK_DIR << " (build demo_disk)";
        }
        if (commandOutput("command -v xdotool").empty()) {
            GTEST_SKIP() << "xdotool is needed";
        }
        framebuffer_ = makeTempDir();
        if (!server_.start(framebuffer_)) {
            GTEST_SKIP() << "Xvfb is needed";
        }
        disk_ = std::make_unique<DiskCopy>(VORTELIX_DISK_DIR);
        pictures_ = disk_->path() / "pictures";
    }

    // The program on the test's server, capturing into pictures_, its window found and focused.
    void launch(ChildRun& run, const std::string& program) {
        ASSERT_TRUE(run.start(program, "", disk_->path(), server_.display(),
                              {{"XDG_PICTURES_DIR", pictures_.string()}}));
        window_ = waitForVortelixWindow(server_.display(), 60s);
        ASSERT_FALSE(window_.empty()) << readWholeFile(disk_->path() / "stderr.txt");
        xdotool("windowfocus --sync " + window_);
    }

    std::string xdotool(const std::string& arguments) {
        return xdotoolOn(server_.display(), arguments);
    }
    std::string title() { return windowTitle(server_.display(), window_); }
    bool titleBecomes(const std::string& wanted) {
        return windowTitleBecomes(server_.display(), window_, wanted, 5s);
    }

    // Ctrl+F5, then the screenshot it saved: vortelix-000N.png in the capture folder.
    DecodedPng screenshot(int number) {
        xdotool("key ctrl+F5");
        char name[32];
        std::snprintf(name, sizeof name, "vortelix-%04d.png", number);
        const fs::path file = pictures_ / "Vortelix" / name;
        // Written in place: under load the file can be there a while before it is whole.
        DecodedPng png;
        for (int i = 0; i < 100; ++i) {
            if (fs::exists(file) && !(png = decodePng(file)).pixels.empty()) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        std::string present;
        for (const auto& entry : fs::directory_iterator(pictures_ / "Vortelix")) {
            present += " " + entry.path().filename().string();
        }
        EXPECT_EQ(png.width, unsigned(kWidth)) << file << "; there:" << present;
        EXPECT_EQ(png.height, unsigned(kHeight)) << file;
        return png;
    }

    // The window's pixels that differ from the picture at the largest whole scale that fits.
    int windowMismatches(const DecodedPng& picture) {
        if (picture.pixels.size() != static_cast<std::size_t>(kWidth) * kHeight * 3) {
            return -1;
        }
        const std::optional<ScreenImage> screen = readScreen(framebuffer_);
        if (!screen) {
            ADD_FAILURE() << "no framebuffer";
            return -1;
        }
        const std::string shell = xdotool("getwindowgeometry --shell " + window_);
        int x = 0, y = 0, width = 0, height = 0;
        if (std::sscanf(shell.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &x, &y,
                        &width, &height) != 4) {
            ADD_FAILURE() << "no window geometry: " << shell;
            return -1;
        }
        const int scale = std::min(width / kWidth, height / kHeight);
        const int left = x + (width - kWidth * scale) / 2, top = y + (height - kHeight * scale) / 2;
        if (scale < 1 || left < 0 || top < 0 || left + kWidth * scale > screen->width ||
            top + kHeight * scale > screen->height) {
            ADD_FAILURE() << "the window is not where the test can see all of it";
            return -1;
        }
        int wrong = 0;
        for (int sy = 0; sy < kHeight * scale; ++sy) {
            for (int sx = 0; sx < kWidth * scale; ++sx) {
                const std::uint8_t* p =
                    picture.pixels.data() +
                    (static_cast<std::size_t>(sy / scale) * kWidth + sx / scale) * 3;
                const std::uint32_t expected = std::uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
                wrong += screen->at(left + sx, top + sy) != expected;
            }
        }
        return wrong;
    }

    VirtualServer server_;
    fs::path framebuffer_;
    std::unique_ptr<DiskCopy> disk_;
    fs::path pictures_;
    ChildRun run_;
    std::string window_;
};

// Whether the running process has a file whose name holds part mapped (/proc/PID/maps).
bool maps(pid_t pid, const std::string& part) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(in, line);) {
        if (const std::size_t slash = line.find('/');
            slash != std::string::npos && line.find(part, slash) != std::string::npos) {
            return true;
        }
    }
    return false;
}

constexpr const char* kVideoLibraries[] = {"libavcodec", "libavformat", "libavutil"};

std::vector<std::uint8_t> region(const DecodedPng& png, int x0, int y0, int width, int height) {
    std::vector<std::uint8_t> bytes;
    if (png.pixels.size() != static_cast<std::size_t>(kWidth) * kHeight * 3) {
        return bytes;
    }
    for (int y = y0; y < y0 + height; ++y) {
        const auto* row = png.pixels.data() + (static_cast<std::size_t>(y) * kWidth + x0) * 3;
        bytes.insert(bytes.end(), row, row + width * 3);
    }
    return bytes;
}

// One run through the intro to the main screen, about half a minute.
TEST_F(RealHostKeys, ScreenshotPauseAndResumeAndTheProgramSeesNone) {
    ASSERT_NO_FATAL_FAILURE(launch(run_, VORTELIX_PATH));
    std::this_thread::sleep_for(3s); // into the intro, where every frame changes the screen

    xdotool("key Pause");
    EXPECT_TRUE(titleBecomes("Vortelix - paused"));
    const DecodedPng paused = screenshot(1);
    EXPECT_EQ(windowMismatches(paused), 0) << "the screenshot is what the window shows";
    std::this_thread::sleep_for(1500ms);
    const DecodedPng stillPaused = screenshot(2);
    EXPECT_TRUE(stillPaused.pixels == paused.pixels) << "the frame clock ran on while paused";

    xdotool("key alt+Pause");
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(titleBecomes("Vortelix"));
    const DecodedPng resumed = screenshot(3);
    EXPECT_FALSE(resumed.pixels == paused.pixels) << "the run did not go on";

    // The main screen, as the headless runner draws it with no song chosen: had F5 reached the
    // program, its button would be drawn pressed. Button F1 tells when the main screen is up
    // (the intro takes longer on a busy machine).
    const fs::path sim = makeTempDir();
    fs::copy(disk_->path(), sim, fs::copy_options::recursive);
    const SimResult snap = runSim(sim, {"--snap", std::to_string(kMainScreenTick) + ":main.png",
                                        "--frames", std::to_string(kMainScreenTick)});
    ASSERT_EQ(snap.status, 0) << snap.err;
    const DecodedPng expected = decodePng(sim / "main.png");
    const auto buttonF1 = [](const DecodedPng& png) {
        return region(png, kButtonX, kButtonY - 4 * 40, kButtonWidth, kButtonHeight);
    };
    int shots = 3;
    DecodedPng main;
    for (auto start = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - start < 120s;) {
        std::this_thread::sleep_for(2s);
        main = screenshot(++shots);
        if (buttonF1(main) == buttonF1(expected)) {
            break;
        }
    }
    ASSERT_TRUE(buttonF1(main) == buttonF1(expected)) << "no main screen";
    EXPECT_TRUE(region(main, kButtonX, kButtonY, kButtonWidth, kButtonHeight) ==
                region(expected, kButtonX, kButtonY, kButtonWidth, kButtonHeight))
        << "button F5 is not as the main screen shows it with no song chosen";

    // Paused on the main screen, the readouts and the scroll text stand.
    xdotool("key Pause");
    EXPECT_TRUE(titleBecomes("Vortelix - paused"));
    const DecodedPng mainPaused = screenshot(++shots);
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(screenshot(++shots).pixels == mainPaused.pixels)
        << "the readouts ran on while paused";
    xdotool("key Pause");

    ASSERT_TRUE(run_.signal(SIGTERM));
    const std::optional<ChildExit> exit = run_.wait(5s);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0);
    char next[32];
    std::snprintf(next, sizeof next, "vortelix-%04d.png", shots + 1);
    EXPECT_FALSE(fs::exists(pictures_ / "Vortelix" / next));
}

// Past a nine-digit capture, each Ctrl+F5 still takes a number of its own: two screenshots, two
// files, and the old one as it was.
TEST_F(RealHostKeys, TwoScreenshotsAfterTheLongestNumberAreTwoFiles) {
    fs::create_directories(pictures_ / "Vortelix");
    writeFile(pictures_ / "Vortelix" / "vortelix-999999999.png", "old");
    ASSERT_NO_FATAL_FAILURE(launch(run_, VORTELIX_PATH));
    EXPECT_EQ(screenshot(1000000000).pixels.size(), std::size_t(kWidth) * kHeight * 3);
    EXPECT_EQ(screenshot(1000000001).pixels.size(), std::size_t(kWidth) * kHeight * 3);
    EXPECT_EQ(readWholeFile(pictures_ / "Vortelix" / "vortelix-999999999.png"), "old");
    ASSERT_TRUE(run_.signal(SIGTERM));
    const std::optional<ChildExit> exit = run_.wait(5s);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0);
}

// Ctrl+Shift+F5 twice: a recording of what ran between, in the headless runner's format, with
// the sound the output played beside it.
TEST_F(RealHostKeys, ARecordingHoldsTheFramesAndTheSoundBetweenItsKeys) {
    ASSERT_NO_FATAL_FAILURE(launch(run_, VORTELIX_PATH));
    std::this_thread::sleep_for(1s);
    // FFmpeg comes in with the video plugin, at the first recording.
    for (const char* library : kVideoLibraries) {
        EXPECT_FALSE(maps(run_.pid(), library)) << library << " before any recording";
    }
    const int threadsBefore = threadsOf(run_.pid());
    xdotool("key ctrl+shift+F5");
    EXPECT_TRUE(titleBecomes("Vortelix - recording"));
    for (const char* library : kVideoLibraries) {
        EXPECT_TRUE(maps(run_.pid(), library)) << library << " while recording";
    }
    EXPECT_LE(threadsOf(run_.pid()), threadsBefore + 3) << "threads while recording";
    EXPECT_TRUE(maps(run_.pid(), "/vortelix-video.so"));
    std::this_thread::sleep_for(3s);
    xdotool("key ctrl+shift+F5");
    const fs::path file = pictures_ / "Vortelix" / "vortelix-0001.mkv";
    for (int i = 0; i < 100 && !fs::exists(file); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(titleBecomes("Vortelix"));
    // Stopped, the recording gives back FFmpeg and its encoder's thread.
    for (const char* library : kVideoLibraries) {
        EXPECT_FALSE(maps(run_.pid(), library)) << library << " after the recording";
    }
    EXPECT_FALSE(maps(run_.pid(), "/vortelix-video.so"));
    EXPECT_LE(threadsOf(run_.pid()), threadsBefore) << "threads after the recording";
    ASSERT_TRUE(run_.signal(SIGTERM));
    const std::optional<ChildExit> exit = run_.wait(5s);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0) << readWholeFile(disk_->path() / "stderr.txt");

    const DecodedVideo video = decodeVideo(file, {1});
    ASSERT_TRUE(video.opened) << video.error;
    EXPECT_EQ(video.videoCodec, "ffv1");
    EXPECT_EQ(video.width, kWidth);
    EXPECT_EQ(video.height, kHeight);
    // Three seconds at 59.94 frames a second, less the ticks a busy machine let pass.
    EXPECT_GT(video.frameCount, 20u);
    EXPECT_LT(video.frameCount, 300u);
    EXPECT_EQ(video.audioCodec, "flac");
    EXPECT_EQ(video.sampleRate, 44100);
    EXPECT_EQ(video.channels, 2);
    const double pictureSeconds = video.frameCount * 1001.0 / 60000;
    const double soundSeconds = static_cast<double>(video.samples.size()) / 2 / 44100;
    EXPECT_NEAR(soundSeconds, pictureSeconds, 1001.0 / 60000) << "every tick has its sound";
    ASSERT_EQ(video.frames.size(), 1u);
    EXPECT_EQ(video.frames[0].size(), std::size_t(kWidth) * kHeight * 3);
    EXPECT_FALSE(fs::exists(pictures_ / "Vortelix" / "vortelix-0002.mkv"));
}

// A recording that fills its disk ends there: its file keeps the frames and the sound that were
// written whole, and the window's title and stderr name the file and the reason.
TEST_F(RealHostKeys, ARecordingThatFillsItsDiskKeepsWhatWasWritten) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small filesystem needs root";
    }
    fs::create_directories(pictures_);
    if (mount("tmpfs", pictures_.c_str(), "tmpfs", 0, "size=3m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    struct Unmount {
        fs::path dir;
        ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
    } unmount{pictures_};
    ASSERT_NO_FATAL_FAILURE(launch(run_, VORTELIX_PATH));
    xdotool("key ctrl+shift+F5");
    const fs::path file = pictures_ / "Vortelix" / "vortelix-0001.mkv";
    const std::string said = "cannot write " + file.string() +
                             ": No space left on device; the recording is kept up to there";
    bool titled = false;
    for (auto waited = 0ms; !titled && waited < 60s; waited += 100ms) {
        std::this_thread::sleep_for(100ms);
        titled = title() == "Vortelix - " + said;
    }
    EXPECT_TRUE(titled) << title();
    ASSERT_TRUE(run_.signal(SIGTERM));
    const std::optional<ChildExit> exit = run_.wait(5s);
    ASSERT_TRUE(exit.has_value());
    const std::string err = readWholeFile(disk_->path() / "stderr.txt");
    EXPECT_EQ(exit->status, 0) << err;
    EXPECT_NE(err.find("vortelix: " + said + "\n"), std::string::npos) << err;

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{file.filename().string()});
    const DecodedVideo video = decodeVideo(file, {1});
    ASSERT_TRUE(video.opened) << video.error;
    EXPECT_EQ(video.videoCodec, "ffv1");
    EXPECT_EQ(video.audioCodec, "flac");
    EXPECT_GT(video.frameCount, 2u);
    ASSERT_EQ(video.frames.size(), 1u);
    EXPECT_EQ(video.frames[0].size(), static_cast<std::size_t>(kWidth) * kHeight * 3);
    // The sound reaches about as far as the pictures: a sound frame of the file apart.
    const double pictureSeconds = video.frameCount * 1001.0 / 60000;
    const double soundSeconds = static_cast<double>(video.samples.size()) / 2 / 44100;
    EXPECT_NEAR(soundSeconds, pictureSeconds, 0.15);
}

// The program in a folder of its own: the video plugin is taken from where an install puts it,
// relative to the program; without it a recording says, on stderr and in the title, which package
// adds it and where it looked, makes nothing, and the run goes on.
TEST_F(RealHostKeys, ARecordingTakesTheInstalledPluginOrSaysItIsMissing) {
    struct Case {
        const char* name;
        bool pluginInstalled;
    };
    for (const Case c : {Case{"installed", true}, Case{"missing", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path root = makeTempDir();
        fs::create_directories(root / "bin");
        fs::copy_file(VORTELIX_PATH, root / "bin/vortelix");
        const fs::path plugin =
            (root / "bin" / VORTELIX_PLUGIN_FROM_BIN / kVideoPluginFile).lexically_normal();
        if (c.pluginInstalled) {
            fs::create_directories(plugin.parent_path());
            fs::copy_file(VIDEO_PLUGIN_PATH, plugin);
        }
        fs::remove_all(pictures_);
        ChildRun run;
        ASSERT_NO_FATAL_FAILURE(launch(run, (root / "bin/vortelix").string()));
        xdotool("key ctrl+shift+F5");
        const fs::path file = pictures_ / "Vortelix" / "vortelix-0001.mkv";
        const std::string said = "vortelix: recording needs the vortelix-video package: the "
                                 "video plugin " +
                                 plugin.string() + " is missing\n";
        if (c.pluginInstalled) {
            EXPECT_TRUE(titleBecomes("Vortelix - recording"));
            EXPECT_TRUE(maps(run.pid(), plugin.string()));
            std::this_thread::sleep_for(1s);
            xdotool("key ctrl+shift+F5");
            EXPECT_TRUE(titleBecomes("Vortelix"));
        } else {
            for (int i = 0; i < 100 && readWholeFile(disk_->path() / "stderr.txt").find(said) ==
                                           std::string::npos;
                 ++i) {
                std::this_thread::sleep_for(100ms);
            }
            EXPECT_NE(readWholeFile(disk_->path() / "stderr.txt").find(said), std::string::npos)
                << readWholeFile(disk_->path() / "stderr.txt");
            EXPECT_TRUE(titleBecomes("Vortelix - recording needs the vortelix-video package"))
                << title();
            for (const char* library : kVideoLibraries) {
                EXPECT_FALSE(maps(run.pid(), library)) << library;
            }
        }
        ASSERT_TRUE(run.signal(SIGTERM));
        const std::optional<ChildExit> exit = run.wait(5s);
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(exit->status, 0) << readWholeFile(disk_->path() / "stderr.txt");
        if (c.pluginInstalled) {
            const DecodedVideo video = decodeVideo(file);
            ASSERT_TRUE(video.opened) << video.error;
            EXPECT_EQ(video.videoCodec, "ffv1");
            EXPECT_GT(video.frameCount, 0u);
        } else {
            EXPECT_FALSE(fs::exists(pictures_)) << "nothing is made without the plugin";
        }
        fs::remove_all(root);
    }
}

} // namespace
