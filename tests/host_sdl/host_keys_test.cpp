// The host's own keys, where their captures go, and how a recording shares out the sound.
#include <gtest/gtest.h>

#include <fstream>
#include <pwd.h>
#include <unistd.h>

#include "host/sdl/capture/recording.h"
#include "host/sdl/input/host_keys.h"
#include "host/sdl/window_status.h"
#include "host/shared/capture_folder.h"
#include "support/child_process.h"
#include "support/sim_runner.h"

namespace {

namespace fs = std::filesystem;

// The rows pin three rules. F5 needs a Ctrl key, left or right, and NumLock being on changes
// nothing. Alt or Shift held with that Ctrl turns the screenshot into a recording, while either
// one without Ctrl leaves F5 to the program. Pause counts with no modifier and with Alt as well.
TEST(HostKeys, OnlyTheirOwnCombinationsAreKept) {
    const struct {
        SDL_Scancode key;
        Uint16 modifiers;
        HostKey wanted;
    } cases[] = {
        {SDL_SCANCODE_F5, KMOD_LCTRL, HostKey::Screenshot},
        {SDL_SCANCODE_F5, KMOD_RCTRL, HostKey::Screenshot},
        {SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_NUM, HostKey::Screenshot},
        {SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LALT, HostKey::Recording},
        {SDL_SCANCODE_F5, KMOD_RCTRL | KMOD_RALT, HostKey::Recording},
        {SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LSHIFT, HostKey::Recording},
        {SDL_SCANCODE_PAUSE, KMOD_NONE, HostKey::Pause},
        {SDL_SCANCODE_PAUSE, KMOD_LALT, HostKey::Pause},
        {SDL_SCANCODE_F5, KMOD_NONE, HostKey::None}, // the program's song key
        {SDL_SCANCODE_F5, KMOD_LALT, HostKey::None},
        {SDL_SCANCODE_F5, KMOD_LSHIFT, HostKey::None},
        {SDL_SCANCODE_F4, KMOD_LCTRL, HostKey::None},
        {SDL_SCANCODE_F6, KMOD_LCTRL | KMOD_LALT, HostKey::None},
        {SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, HostKey::None},
        {SDL_SCANCODE_LCTRL, KMOD_LCTRL, HostKey::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostKeyFor(c.key, c.modifiers), c.wanted)
            << SDL_GetScancodeName(c.key) << " mod " << c.modifiers;
    }
}

// The rows run through the sources in order of preference: an absolute pictures path handed in,
// then XDG_PICTURES_DIR from user-dirs.dirs in the config folder with $HOME filled in, then
// Pictures under the home. A relative or empty path is passed over like a missing one. With no
// home and nothing else to go by, the result is an empty path.
TEST(CaptureFolder, FollowsTheDesktopsPicturesFolder) {
    const fs::path config = makeTempDir();
    {
        // The stream is a temporary, closed at the end of its statement, so the text is on disk
        // before captureFolder reads it.
        std::ofstream(config / "user-dirs.dirs")
            << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
               "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    }
    const fs::path absoluteConfig = makeTempDir();
    { std::ofstream(absoluteConfig / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"/srv/pics\"\n"; }
    const fs::path noPictures = makeTempDir();
    { std::ofstream(noPictures / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Music\"\n"; }
    // The table below holds bare pointers into these strings, so they have to stay alive and
    // unchanged until the loop is done.
    const std::string c = config.string(), a = absoluteConfig.string(), n = noPictures.string();
    const struct {
        const char* pictures;
        const char* configHome;
        const char* home;
        fs::path folder;
    } cases[] = {
        {"/data/pics", c.c_str(), "/home/u", "/data/pics/Vortelix"},
        {nullptr, c.c_str(), "/home/u", "/home/u/Bilder/Vortelix"},
        {nullptr, a.c_str(), "/home/u", "/srv/pics/Vortelix"},
        {nullptr, n.c_str(), "/home/u", "/home/u/Pictures/Vortelix"},
        {"relative", n.c_str(), "/home/u", "/home/u/Pictures/Vortelix"},
        {"", nullptr, "/nonexistent-home", "/nonexistent-home/Pictures/Vortelix"},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "", ""},
    };
    for (const auto& k : cases) {
        // Streaming a null char pointer is undefined, hence the dash for the null rows.
        EXPECT_EQ(captureFolder(k.pictures, k.configHome, k.home), k.folder)
            << (k.pictures ? k.pictures : "-") << " " << (k.configHome ? k.configHome : "-");
    }
}

// This process's folder: without HOME (or with it empty) the account's home from the user
// database stands in, for the default folder and for $HOME in user-dirs.dirs alike.
TEST(CaptureFolder, WithoutHomeTakesTheAccountsHome) {
    // The entry getpwuid returns may be overwritten by a later lookup, so the home is copied into
    // a path of its own before anything else runs.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const fs::path account = user->pw_dir;
    const fs::path config = makeTempDir();
    { std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"; }
    const struct {
        const char* home;       // nullptr: unset
        const char* configHome; // nullptr: unset
        fs::path folder;
    } cases[] = {
        {nullptr, nullptr, account / "Pictures/Vortelix"},
        {"", nullptr, account / "Pictures/Vortelix"},
        {nullptr, config.c_str(), account / "Bilder/Vortelix"},
        {"/home/u", config.c_str(), "/home/u/Bilder/Vortelix"},
    };
    for (const auto& c : cases) {
        // The variables are changed in the child, so this process and the tests after it keep
        // their own environment.
        const ChildOutput report = runInChild([&] {
            // A value inherited from the desktop session would win over each source the table sets
            // up.
            unsetenv("XDG_PICTURES_DIR");
            // Null and empty stay distinct here: null removes the variable, while "" leaves it set
            // to nothing. The table has a HOME row for both.
            const auto set = [](const char* name, const char* value) {
                if (value != nullptr) {
                    setenv(name, value, 1);
                } else {
                    unsetenv(name);
                }
            };
            set("HOME", c.home);
            set("XDG_CONFIG_HOME", c.configHome);
            // The path goes back over the child's standard output by a plain write, with no stdio
            // buffer left to flush. A short or failed write gives status 1, so a cut-off path
            // can't pass for an answer.
            const std::string folder = captureFolderHere().string();
            return write(STDOUT_FILENO, folder.data(), folder.size()) ==
                           static_cast<ssize_t>(folder.size())
                       ? 0
                       : 1;
        });
        EXPECT_EQ(report.status, 0);
        EXPECT_EQ(report.out, c.folder.string()) << (c.home ? c.home : "HOME unset");
    }
    fs::remove_all(config);
}

// The next number is one past the highest present, whatever the extension: 0001.png beside
// 0007.mkv gives 0008. Numbers are padded to four digits and grow beyond them, and are compared by
// value, since as text 999999999 would sort after 1000000000. A name with fewer than four digits,
// another prefix or no extension doesn't count, but an unfinished 0002.png.part does.
TEST(CaptureFolder, NumbersGoOnPastTheHighest) {
    const struct {
        std::vector<std::string> present;
        std::string extension;
        std::string next;
    } cases[] = {
        {{}, "png", "vortelix-0001.png"},
        {{"vortelix-0001.png"}, "png", "vortelix-0002.png"},
        {{"vortelix-0001.png", "vortelix-0007.mkv"}, "png", "vortelix-0008.png"},
        {{"vortelix-0003.png"}, "mkv", "vortelix-0004.mkv"},
        {{"vortelix-9999.png"}, "png", "vortelix-10000.png"},
        {{"vortelix-999999999.png", "vortelix-1000000000.png"}, "png", "vortelix-1000000001.png"},
        {{"vortelix-12.png", "vortelix-x.png", "other-0009.png", "vortelix-0005"},
         "png",
         "vortelix-0001.png"},
        {{"vortelix-0002.png.part"}, "png", "vortelix-0003.png"},
    };
    for (const auto& c : cases) {
        const fs::path folder = makeTempDir();
        for (const std::string& name : c.present) {
            std::ofstream(folder / name) << "x";
        }
        EXPECT_EQ(nextCaptureFile(folder, c.extension), folder / c.next) << c.next;
    }
    // A folder that can't be listed counts as empty; the failure shows only when a file is claimed
    // in it.
    EXPECT_EQ(nextCaptureFile("/nonexistent-folder", "png"),
              fs::path("/nonexistent-folder/vortelix-0001.png"));
}

// Each capture makes its file exclusively, so two in a row never share a number, ten digits long
// or more.
TEST(CaptureFolder, ClaimsTakeANumberNoOtherFileHas) {
    const struct {
        std::vector<std::string> present;
        std::string first, second;
    } cases[] = {
        {{}, "vortelix-0001.png", "vortelix-0002.mkv"},
        {{"vortelix-0041.mkv"}, "vortelix-0042.png", "vortelix-0043.mkv"},
        {{"vortelix-999999999.png"}, "vortelix-1000000000.png", "vortelix-1000000001.mkv"},
    };
    for (const auto& c : cases) {
        const fs::path folder = makeTempDir();
        for (const std::string& name : c.present) {
            std::ofstream(folder / name) << "x";
        }
        std::string reason;
        // The first claim already leaves a file behind, which is what pushes the second one on:
        // with 0041.mkv present they get 0042.png and 0043.mkv, although the extensions differ.
        const fs::path first = claimCaptureFile(folder, "png", reason);
        const fs::path second = claimCaptureFile(folder, "mkv", reason);
        EXPECT_EQ(first, folder / c.first) << reason;
        EXPECT_EQ(second, folder / c.second) << reason;
        EXPECT_TRUE(fs::is_regular_file(first) && fs::is_regular_file(second));
        for (const std::string& name : c.present) {
            // Each file was made with one byte, so a size of 1 shows that no claim truncated it.
            EXPECT_EQ(fs::file_size(folder / name), 1u) << name << " is left as it was";
        }
    }
    std::string reason;
    // A failed claim returns an empty path and puts the file it tried, with the system's error
    // text, in reason.
    EXPECT_EQ(claimCaptureFile("/nonexistent-folder", "png", reason), fs::path());
    EXPECT_EQ(reason, "/nonexistent-folder/vortelix-0001.png: No such file or directory");
}

// A claimed file goes back only while nothing was written over it.
TEST(CaptureFolder, AReleasedClaimGoesOnlyWhileEmpty) {
    const fs::path folder = makeTempDir();
    std::string reason;
    const fs::path unused = claimCaptureFile(folder, "png", reason);
    const fs::path written = claimCaptureFile(folder, "png", reason);
    // The temporary stream closes here, so the bytes are in the file before the release looks at
    // it.
    std::ofstream(written) << "a picture";
    releaseCaptureFile(unused);
    releaseCaptureFile(written);
    EXPECT_FALSE(fs::exists(unused));
    EXPECT_TRUE(fs::exists(written));
}

// Pause and recording share one part, joined by a comma, and a notice follows as a part of its
// own. Empty parts leave no separator behind.
TEST(WindowTitle, TellsPauseRecordingAndANotice) {
    struct Case {
        bool paused;
        bool recording;
        const char* notice;
        const char* title;
    };
    const Case cases[] = {
        {false, false, "", "Vortelix"},
        {true, false, "", "Vortelix - paused"},
        {false, true, "", "Vortelix - recording"},
        {true, true, "", "Vortelix - paused, recording"},
        {false, false, "recording needs the vortelix-video package",
         "Vortelix - recording needs the vortelix-video package"},
        {true, false, "recording needs the vortelix-video package",
         "Vortelix - paused - recording needs the vortelix-video package"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowTitleFor("", c.paused, c.recording, c.notice), c.title);
    }
}

// Ticks share the sound as the headless runner mixes it: no sample lost or made up.
TEST(RecordingSound, TicksTakeEverySampleOnce) {
    for (std::uint32_t rate : {8000u, 11025u, 22050u, 44100u, 48000u}) {
        std::size_t total = 0;
        // 5994 ticks make 100 seconds at 59.94 ticks a second. At 44100 Hz a tick is worth about
        // 735.7 frames, so single ticks must vary for the total to come out at exactly 4410000.
        for (std::uint64_t tick = 1; tick <= 5994; ++tick) {
            const std::size_t frames = recordingTickFrames(tick, rate);
            // No tick may take a lump to catch up: at 44100 Hz the bound is 44100 / 59 + 1 = 748
            // frames.
            EXPECT_LE(frames, rate / 59 + 1);
            total += frames;
        }
        EXPECT_EQ(total, std::size_t{rate} * 100) << rate << " Hz for 100 s";
    }
    EXPECT_EQ(recordingTickFrames(0, 44100), 0u);
    // The fraction of 735.7 is rounded down and carried on to later ticks.
    EXPECT_EQ(recordingTickFrames(1, 44100), 735u);
}

// A backlog may hold the tick's own frames plus the limit, and just the excess goes: 735 + 4410 =
// 5145 is kept whole, 5146 loses 1 and 9000 loses 3855. With a limit of 0, a backlog of 100 is
// still less than the tick takes, so nothing is dropped.
TEST(RecordingSound, DropsOnlyWhatRunsPastTheLimit) {
    const struct {
        std::size_t backlog, tick, limit, dropped;
    } cases[] = {
        {0, 735, 4410, 0},    {735, 735, 4410, 0},     {5145, 735, 4410, 0},
        {5146, 735, 4410, 1}, {9000, 735, 4410, 3855}, {100, 735, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recordingFramesToDrop(c.backlog, c.tick, c.limit), c.dropped) << c.backlog;
    }
}

} // namespace
