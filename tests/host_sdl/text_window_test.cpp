// The real vortelix without a terminal, on a virtual X server: the setup dialog appears in the
// window's text mode and its keys answer it, and the text screen a run ends on stays until a key.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "real_host_runner.h"
#include "text_cells.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 60s;
constexpr auto kScreenTimeout = 30s;
constexpr auto kExitTimeout = 5s;
constexpr std::uint8_t kBar = 0x30;       // black on cyan: the heading and the hint
constexpr std::uint8_t kScreen = 0x1F;    // bright white on blue
constexpr std::uint8_t kSelection = 0x70; // black on light grey
constexpr std::uint8_t kFrame = 0x1E;     // yellow on blue: the frame and its title
constexpr std::uint8_t kConsole = 0x07;   // what DOS types: light grey on black
constexpr char kHeading[] = "MIDAS Sound System v0.40a configuration";
constexpr char kHint[] = "Use arrows to select, Enter to confirm or Esc to cancel";

std::string centred(const std::string& text) {
    std::string row(80, ' ');
    row.replace((80 - text.size()) / 2, text.size(), text);
    return row;
}

// A row read in one attribute, from `column` on, starts with `text`.
bool rowStartsWith(const std::string& row, int column, const std::string& text) {
    return row.compare(static_cast<std::size_t>(column), text.size(), text) == 0;
}

class TextWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/vortelix-fb-XXXXXX";
        if (commandOutput("command -v xdotool").empty() || mkdtemp(pattern) == nullptr) {
            return;
        }
        framebuffer() = pattern;
        server().start(framebuffer());
    }
    static void TearDownTestSuite() {
        server().stop();
        std::error_code ignored;
        fs::remove_all(framebuffer(), ignored);
    }
    static VirtualServer& server() {
        static VirtualServer virtualServer;
        return virtualServer;
    }
    static fs::path& framebuffer() {
        static fs::path path;
        return path;
    }

    void SetUp() override {
        if (!fs::exists(fs::path(VORTELIX_DISK_DIR) / "VORTELIX.GFX")) {
            GTEST_SKIP() << "no demo disk at " << VORTELIX_DISK_DIR << " (build demo_disk)";
        }
        if (server().display().empty()) {
            GTEST_SKIP() << "Xvfb and xdotool are needed";
        }
        disk_ = std::make_unique<DiskCopy>(VORTELIX_DISK_DIR);
    }

    // Starts the program and waits for its window.
    void launch() {
        ASSERT_TRUE(run_.start(VORTELIX_PATH, "", disk_->path(), server().display()));
        window_ = waitForVortelixWindow(server().display(), kWindowTimeout);
        ASSERT_FALSE(window_.empty()) << "no window; stderr: " << errors();
    }

    void keys(const std::string& names) {
        commandOutput("DISPLAY=" + server().display() + " xdotool windowfocus " + window_ +
                      " key --delay 50 " + names + " 2>/dev/null");
    }

    // Waits until the window's text cells pass the check; false at the timeout.
    bool waitForCells(const std::function<bool(const ScreenImage&, const TextCells&)>& check) {
        const auto deadline = std::chrono::steady_clock::now() + kScreenTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::optional<WindowGeometry> geometry = geometryOf(server().display(), window_);
            const std::optional<ScreenImage> screen = readScreen(framebuffer());
            if (geometry && screen) {
                if (const std::optional<TextCells> cells = textCellsIn(*geometry, *screen)) {
                    if (check(*screen, *cells)) {
                        return true;
                    }
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    bool dialogShown() {
        return waitForCells([](const ScreenImage& screen, const TextCells& cells) {
            return rowText(screen, cells, 0, kBar) == centred(kHeading);
        });
    }

    std::string errors() { return readWholeFile(disk_->path() / "stderr.txt"); }

    std::string title() {
        std::string name = commandOutput("DISPLAY=" + server().display() +
                                         " xdotool getwindowname " + window_ + " 2>/dev/null");
        while (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        return name;
    }
    // The title follows the page's show at exit, a moment after it.
    bool titleBecomes(const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + kScreenTimeout;
        while (title() != wanted && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        if (title() != wanted) {
            ADD_FAILURE() << "the title is \"" << title() << "\", not \"" << wanted << "\"";
            return false;
        }
        return true;
    }

    // Starts the program in the disk with a pty as its terminal, TERM as given.
    pid_t startOnTerminal(const char* term, int& master) {
        const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            if (chdir(disk_->path().c_str()) != 0) {
                _exit(126);
            }
            setenv("DISPLAY", server().display().c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            setenv("TERM", term, 1);
            execl(VORTELIX_PATH, VORTELIX_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
        return child;
    }

    // What the program wrote on its terminal, until its end closes the pty.
    static std::string readToTheEnd(int master) {
        std::string shown;
        char buffer[4096];
        for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
            shown.append(buffer, static_cast<std::size_t>(got));
        }
        close(master);
        return shown;
    }

    std::unique_ptr<DiskCopy> disk_;
    ChildRun run_;
    std::string window_;
};

// No config: the dialog is drawn in the window, blue with its bars, the detected card selected;
// two Downs and Enter choose No Sound, the config is written and the intro takes the window.
TEST_F(TextWindow, TheSetupDialogIsShownAndAnsweredInTheWindow) {
    fs::remove(disk_->path() / "VORTELIX.CFG");
    launch();
    ASSERT_TRUE(dialogShown()) << "no dialog heading in the window; stderr: " << errors();
    EXPECT_TRUE(waitForCells([](const ScreenImage& screen, const TextCells& cells) {
        // The host output is found as a Sound Blaster 16 and preselected, row 10 of 11 entries.
        return rowText(screen, cells, 24, kBar) == centred(kHint) &&
               cellShows(screen, cells, 2, 0, ' ', kScreen) &&
               rowText(screen, cells, 16, kSelection).find(" Sound Blaster 16 (DSP v4.00+) ") !=
                   std::string::npos;
    })) << "the dialog's hint, background or selection is not as drawn";

    keys("Down Down");
    EXPECT_TRUE(waitForCells([](const ScreenImage& screen, const TextCells& cells) {
        return rowText(screen, cells, 17, kSelection).find(" No Sound ") != std::string::npos;
    })) << "Down did not move the selection to No Sound";
    keys("Return");

    const std::string noSound{"\x04\x00\x01\x00\xff\xff\xff\xff\xff\xff\x44\xac\x00\x00", 14};
    const auto deadline = std::chrono::steady_clock::now() + kScreenTimeout;
    while (readWholeFile(disk_->path() / "VORTELIX.CFG") != noSound &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(readWholeFile(disk_->path() / "VORTELIX.CFG"), noSound);
    EXPECT_TRUE(waitForCells([](const ScreenImage& screen, const TextCells& cells) {
        return !cellShows(screen, cells, 0, 0, ' ', kBar) &&
               !cellShows(screen, cells, 2, 0, ' ', kScreen);
    })) << "the window still shows the dialog";

    ASSERT_TRUE(run_.signal(SIGTERM));
    const std::optional<ChildExit> exit = run_.wait(kExitTimeout);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0) << errors();
}

// Typed digits answer an entry field: the detected card's port, IRQ and DMA taken with Enter,
// "Other" for the mixing rate, 22050 typed (and a wrong digit taken back), the output mode's
// preselection (16-bit mono) taken.
TEST_F(TextWindow, AnEntryFieldTakesTypedDigits) {
    fs::remove(disk_->path() / "VORTELIX.CFG");
    launch();
    ASSERT_TRUE(dialogShown()) << "no dialog heading in the window; stderr: " << errors();
    keys("Return Return Return Return Down Return");
    ASSERT_TRUE(waitForCells([](const ScreenImage& screen, const TextCells& cells) {
        return rowText(screen, cells, 11, kFrame).find(" Enter Mixing Rate (in DECIMAL) ") !=
               std::string::npos;
    })) << "no mixing rate field";
    keys("2 2 0 5 9 BackSpace 0");
    EXPECT_TRUE(waitForCells([](const ScreenImage& screen, const TextCells& cells) {
        return rowText(screen, cells, 12, kBar).find("22050") != std::string::npos;
    })) << "the typed digits are not in the field";
    keys("Return Return");
    const std::string expected{"\x03\x00\x05\x00\x20\x02\x05\x00\x01\x00\x22\x56\x09\x00", 14};
    const auto deadline = std::chrono::steady_clock::now() + kScreenTimeout;
    while (readWholeFile(disk_->path() / "VORTELIX.CFG") != expected &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(readWholeFile(disk_->path() / "VORTELIX.CFG"), expected);
    ASSERT_TRUE(run_.signal(SIGTERM));
    const std::optional<ChildExit> exit = run_.wait(kExitTimeout);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0) << errors();
}

// Esc cancels the dialog: the program's message is typed on the text screen, "Fatal Error"
// after it, and the window holds them until a key is pressed (a modifier alone is none), or
// until the run is ended; no config is written.
class TextWindowHold : public TextWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(TextWindowHold, ACancelledSetupLeavesItsMessageUntilAKey) {
    const bool endedBySignal = GetParam();
    fs::remove(disk_->path() / "VORTELIX.CFG");
    launch();
    ASSERT_TRUE(dialogShown()) << "no dialog heading in the window; stderr: " << errors();
    keys("Escape");
    EXPECT_TRUE(waitForCells([](const ScreenImage& screen, const TextCells& cells) {
        return rowStartsWith(rowText(screen, cells, 0, kConsole), 0,
                             "You must configure the MIDAS Sound System before starting.   ") &&
               rowStartsWith(rowText(screen, cells, 1, kConsole), 0, "Fatal Error") &&
               rowText(screen, cells, 2, kConsole) == std::string(80, ' ');
    })) << "the message is not on the window's text screen";
    keys("shift");
    EXPECT_FALSE(run_.wait(200ms).has_value()) << "the window did not wait for a key";

    if (endedBySignal) {
        ASSERT_TRUE(run_.signal(SIGTERM));
    } else {
        keys("space");
    }
    const std::optional<ChildExit> exit = run_.wait(kExitTimeout);
    ASSERT_TRUE(exit.has_value()) << "the run did not end";
    EXPECT_EQ(exit->status, 0) << errors();
    EXPECT_FALSE(fs::exists(disk_->path() / "VORTELIX.CFG"));
    EXPECT_EQ(readWholeFile(disk_->path() / "stdout.txt"),
              "You must configure the MIDAS Sound System before starting.\nFatal Error");
}

INSTANTIATE_TEST_SUITE_P(Endings, TextWindowHold, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "SIGTERM" : "AKey");
                         });

// A config cut short ends the run with the kit's message. Without a terminal it is typed in the
// window, which holds it until a key; from a terminal it is left there as before and the
// program ends at once, no window shown.
TEST_F(TextWindow, AKitErrorIsShownWhereTheConsoleIs) {
    const std::string shortConfig(13, '\0');
    { std::ofstream(disk_->path() / "VORTELIX.CFG", std::ios::binary) << shortConfig; }
    launch();
    EXPECT_TRUE(waitForCells([](const ScreenImage& screen, const TextCells& cells) {
        return rowStartsWith(rowText(screen, cells, 0, kConsole), 0,
                             "MIDAS Error: Unexpected end of file ") &&
               rowStartsWith(rowText(screen, cells, 1, kConsole), 0, "Fatal Error ");
    })) << "the kit's message is not in the window; stderr: "
        << errors();
    EXPECT_TRUE(titleBecomes("Vortelix - press a key to close"));
    keys("Return");
    const std::optional<ChildExit> exit = run_.wait(kExitTimeout);
    ASSERT_TRUE(exit.has_value()) << "a key did not end the run";
    EXPECT_EQ(exit->status, 1);
    EXPECT_EQ(errors(), "MIDAS Error: Unexpected end of file\n");

    // The same from a terminal: a pty is standard input and output.
    int master = -1;
    const pid_t child = startOnTerminal("xterm", master);
    ASSERT_GE(child, 0);
    const std::string shown = readToTheEnd(master);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(shown.find("MIDAS Error: Unexpected end of file"), std::string::npos) << shown;
    EXPECT_TRUE(waitForVortelixWindow(server().display(), 1s).empty()) << "a window appeared";
}

// On a terminal ncurses does not know, the dialog is drawn in the window instead; what follows
// it is the terminal's again: the message is left on the terminal and the run ends without
// waiting for a key.
TEST_F(TextWindow, OnAnUnknownTerminalTheDialogIsDrawnInTheWindow) {
    fs::remove(disk_->path() / "VORTELIX.CFG");
    int master = -1;
    const pid_t child = startOnTerminal("no-such-terminal", master);
    ASSERT_GE(child, 0);
    window_ = waitForVortelixWindow(server().display(), kWindowTimeout);
    ASSERT_FALSE(window_.empty()) << "no window";
    EXPECT_TRUE(dialogShown()) << "no dialog heading in the window";
    keys("Escape");
    const std::string shown = readToTheEnd(master);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(shown.find("You must configure the MIDAS Sound System before starting."),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("cannot be shown"), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(disk_->path() / "VORTELIX.CFG"));
}

} // namespace
