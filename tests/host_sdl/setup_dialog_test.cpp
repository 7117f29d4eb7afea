// The real vortelix's sound setup on a pseudo-terminal, read back through a terminal emulator
// (libvterm): what the screen shows, how each signal gives the terminal back, what is said when
// there is no terminal to draw on.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A safety limit, so a dialog that never ends fails the test instead of hanging it.
constexpr auto kGiveUpAfter = 20s;

constexpr char kHeading[] = "MIDAS Sound System v0.40a configuration";
constexpr char kHint[] = "Use arrows to select, Enter to confirm or Esc to cancel";
constexpr char kCancelled[] = "You must configure the MIDAS Sound System before starting.";
const std::string kEnterFullScreen = "\x1b[?1049h";
const std::string kLeaveFullScreen = "\x1b[?1049l";

// The VGA-style indices ncurses' eight colours take.
constexpr int kBlack = 0;
constexpr int kYellow = 3;
constexpr int kBlue = 4;
constexpr int kCyan = 6;
constexpr int kWhite = 7;

// The Sound Blaster's port list: six ports, then Other.
constexpr int kSetupPortEntries = 7;

// An environment variable for the child: a value, or unset.
using Variable = std::pair<std::string, std::optional<std::string>>;

struct Cell {
    std::string text;
    int foreground = -1; // indexed colour, -1 for the default
    int background = -1;
    bool bold = false;
    bool reverse = false;
    char32_t character = 0; // the first character's code point; 0 in a cell nothing was put in
};

// vortelix started on a fresh pseudo-terminal in an empty folder (no VORTELIX.CFG, so the setup
// runs first), its output fed to a terminal of the same size.
class DialogRun {
  public:
    DialogRun() {
        char pattern[] = "/tmp/vortelix-dialog-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            dir = pattern;
            // A disk without its contents: the setup runs, then the graphics cannot load.
            std::ofstream(fs::path(dir) / "VORTELIX.GFX");
        }
    }
    ~DialogRun() {
        if (child > 0 && !exited) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (master >= 0) {
            close(master);
        }
        if (terminal != nullptr) {
            vterm_free(terminal);
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // stdinNull: standard input is /dev/null instead of the terminal.
    void start(int rows, int columns, const std::vector<Variable>& environment,
               bool stdinNull = false) {
        ASSERT_FALSE(dir.empty());
        rows_ = rows;
        columns_ = columns;
        terminal = vterm_new(rows, columns);
        vterm_set_utf8(terminal, 1);
        screen = vterm_obtain_screen(terminal);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        int slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        ASSERT_EQ(tcgetattr(slave, &initial), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(master);
            if (login_tty(slave) != 0 || chdir(dir.c_str()) != 0) {
                _exit(120);
            }
            if (stdinNull) {
                const int null = open("/dev/null", O_RDONLY);
                dup2(null, STDIN_FILENO);
            }
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore); // SIGQUIT's default action, without the file
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("TERM", "xterm", 1);
            for (const auto& [name, value] : environment) {
                if (value) {
                    setenv(name.c_str(), value->c_str(), 1);
                } else {
                    unsetenv(name.c_str());
                }
            }
            execl(VORTELIX_PATH, VORTELIX_PATH, static_cast<char*>(nullptr));
            _exit(121);
        }
        close(slave);
    }

    // Reads the terminal until the screen shows text somewhere (or the child ends).
    bool waitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
        while (!showing(text)) {
            if (std::chrono::steady_clock::now() > deadline || !readSome(200)) {
                return false;
            }
        }
        return true;
    }
    // The same for the bytes received, for text that is no longer on the screen or wraps.
    bool waitForOutput(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
        while (output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !readSome(200)) {
                return false;
            }
        }
        return true;
    }
    bool showing(const std::string& text) const {
        for (int row = 0; row < rows_; ++row) {
            if (rowText(row).find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // Whatever comes within a moment, for the screen to settle.
    void settle() {
        while (readSome(300)) {
        }
    }
    void type(const std::string& keys) const {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void resize(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
        vterm_set_size(terminal, rows, columns);
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master, TIOCSWINSZ, &size); // the terminal sends SIGWINCH to its foreground
    }
    // The exit status (128 + signal when a signal ended it), reading the terminal meanwhile;
    // nothing when it still runs at the limit.
    std::optional<int> exitStatus() {
        const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return std::nullopt;
            }
            readSome(100);
        }
        exited = true;
        while (readSome(100)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string rowText(int row) const {
        std::string text;
        for (int column = 0; column < columns_; ++column) {
            text += cell(row, column).text;
        }
        return text;
    }
    Cell cell(int row, int column) const {
        VTermScreenCell raw{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &raw);
        Cell cell;
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
            const std::uint32_t c = raw.chars[i];
            cell.text += c < 0x80 ? static_cast<char>(c) : '?';
        }
        if (cell.text.empty()) {
            cell.text = " ";
        }
        if (VTERM_COLOR_IS_INDEXED(&raw.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&raw.fg)) {
            cell.foreground = raw.fg.indexed.idx;
        }
        if (VTERM_COLOR_IS_INDEXED(&raw.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&raw.bg)) {
            cell.background = raw.bg.indexed.idx;
        }
        cell.bold = raw.attrs.bold != 0;
        cell.reverse = raw.attrs.reverse != 0;
        cell.character = raw.chars[0];
        return cell;
    }
    // Where text starts on the screen, or {-1, -1}.
    std::pair<int, int> find(const std::string& text) const {
        for (int row = 0; row < rows_; ++row) {
            const std::size_t at = rowText(row).find(text);
            if (at != std::string::npos) {
                return {row, static_cast<int>(at)};
            }
        }
        return {-1, -1};
    }
    void cursor(VTermPos* at) const { vterm_state_get_cursorpos(vterm_obtain_state(terminal), at); }
    termios modesNow() const {
        termios modes{};
        tcgetattr(master, &modes);
        return modes;
    }

    fs::path dir;
    pid_t child = -1;
    termios initial{};
    std::string output; // every byte the terminal received

  private:
    bool readSome(int waitMs) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, waitMs) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            return false; // EIO: the child's side is closed
        }
        output.append(buffer, static_cast<std::size_t>(got));
        vterm_input_write(terminal, buffer, static_cast<std::size_t>(got));
        return true;
    }

    int master = -1;
    bool exited = false;
    int rows_ = 0;
    int columns_ = 0;
    VTerm* terminal = nullptr;
    VTermScreen* screen = nullptr;
};

// The dialog's colours are its own: the bar and the selection plain black on cyan and white, the
// screen's text bright white and the frame bright yellow on blue. A bold background made every
// cell bold, the bar's black a grey that cannot be read on cyan.
TEST(SetupDialogScreen, EachPartHasItsOwnColours) {
    DialogRun run;
    run.start(25, 80, {});
    ASSERT_TRUE(run.waitFor("Select Sound Card")) << run.output;
    run.settle();
    struct PartCase {
        const char* name;
        std::string text; // the cell where it starts
        int foreground;
        int background;
        bool bold;
    };
    const PartCase parts[] = {
        {"heading", kHeading, kBlack, kCyan, false},
        {"hint", kHint, kBlack, kCyan, false},
        // SDL's dummy output is found, so the Sound Blaster 16 is preselected.
        {"selected entry", "Sound Blaster 16", kBlack, kWhite, false},
        {"entry", "No Sound", kWhite, kBlue, true},
        {"list title", "Select Sound Card", kYellow, kBlue, true},
    };
    for (const PartCase& part : parts) {
        SCOPED_TRACE(part.name);
        const auto [row, column] = run.find(part.text);
        ASSERT_GE(row, 0) << "not on the screen";
        const Cell cell = run.cell(row, column);
        EXPECT_EQ(cell.foreground, part.foreground);
        EXPECT_EQ(cell.background, part.background);
        EXPECT_EQ(cell.bold, part.bold);
    }
    run.type("\x1b");
    EXPECT_EQ(run.exitStatus(), 0);
}

// The frame in the terminal's line drawing, its shadow black on black, and each part in colours
// or, on a terminal without them, reversed where the window shows dark text on a light ground.
TEST(SetupDialogScreen, TheFrameShadowAndPartsOnTerminalsWithAndWithoutColours) {
    constexpr char32_t kTopLeft = U'\u250C';
    constexpr char32_t kTopRight = U'\u2510';
    constexpr char32_t kBottomLeft = U'\u2514';
    constexpr char32_t kBottomRight = U'\u2518';
    constexpr char32_t kHorizontal = U'\u2500';
    constexpr char32_t kVertical = U'\u2502';
    struct Look {
        int foreground;
        int background;
        bool bold;
        bool reverse;
    };
    struct TerminalCase {
        const char* term;
        Look frame, shadow, bar, selection, entry;
    };
    const Look plain{-1, -1, false, false};
    const Look reversed{-1, -1, false, true};
    const TerminalCase terminals[] = {
        {"xterm",
         {kYellow, kBlue, true, false},
         {kBlack, kBlack, false, false},
         {kBlack, kCyan, false, false},
         {kBlack, kWhite, false, false},
         {kWhite, kBlue, true, false}},
        {"vt100", plain, plain, reversed, reversed, plain},
    };
    for (const TerminalCase& t : terminals) {
        SCOPED_TRACE(t.term);
        DialogRun run;
        run.start(25, 80, {{"TERM", t.term}});
        ASSERT_TRUE(run.waitFor("Select Sound Card")) << run.output;
        run.settle();
        // The frame from its top left corner, left of the title.
        const int top = run.find(" Select Sound Card ").first;
        ASSERT_GE(top, 0);
        int left = 0;
        while (left < 80 && run.cell(top, left).character != kTopLeft) {
            ++left;
        }
        ASSERT_LT(left, 80) << "no top left corner";
        int right = left + 1;
        while (right < 80 && run.cell(top, right).character != kTopRight) {
            ++right;
        }
        ASSERT_LT(right, 80) << "no top right corner";
        int bottom = top + 1;
        while (bottom < 25 && run.cell(bottom, left).character == kVertical) {
            ++bottom;
        }
        ASSERT_LT(bottom, 25);
        EXPECT_GT(bottom, top + 1) << "the sides of the frame";
        const auto selected = run.find("Sound Blaster 16");
        const auto entry = run.find("No Sound");
        struct PartCase {
            const char* name;
            int row;
            int column;
            char32_t character; // 0: any
            Look look;
        };
        const PartCase parts[] = {
            {"top left", top, left, kTopLeft, t.frame},
            {"top edge", top, left + 1, kHorizontal, t.frame},
            {"top right", top, right, kTopRight, t.frame},
            {"right side", top + 1, right, kVertical, t.frame},
            {"bottom left", bottom, left, kBottomLeft, t.frame},
            {"bottom edge", bottom, right - 1, kHorizontal, t.frame},
            {"bottom right", bottom, right, kBottomRight, t.frame},
            {"shadow right", top + 1, right + 2, 0, t.shadow},
            {"shadow below", bottom + 1, left + 2, 0, t.shadow},
            {"heading", 0, 0, 0, t.bar},
            {"hint", 24, 79, 0, t.bar},
            {"selected entry", selected.first, selected.second, U'S', t.selection},
            {"entry", entry.first, entry.second, U'N', t.entry},
        };
        for (const PartCase& part : parts) {
            SCOPED_TRACE(part.name);
            const Cell cell = run.cell(part.row, part.column);
            if (part.character != 0) {
                EXPECT_EQ(cell.character, part.character);
            }
            EXPECT_EQ(cell.foreground, part.look.foreground);
            EXPECT_EQ(cell.background, part.look.background);
            EXPECT_EQ(cell.bold, part.look.bold);
            EXPECT_EQ(cell.reverse, part.look.reverse);
        }
        run.type("\x1b");
        EXPECT_EQ(run.exitStatus(), 0);
    }
}

// A typed byte shows as the Latin-1 character it is, in the field's colours, also where code page
// 437 has no such character; the cursor follows what was typed.
TEST(SetupDialogScreen, TheEntryFieldShowsWhatWasTypedAsLatin1) {
    DialogRun run;
    run.start(25, 80, {{"LC_ALL", "C.UTF-8"}}); // the keys come as UTF-8
    ASSERT_TRUE(run.waitFor("Select Sound Card")) << run.output;
    run.type("\r");
    ASSERT_TRUE(run.waitFor("Select Sound Card I/O Port Address")) << run.output;
    std::string down;
    for (int i = 0; i < kSetupPortEntries; ++i) {
        down += "\x1bOB";
    }
    run.type(down + "\r"); // Other
    ASSERT_TRUE(run.waitFor("HEXADECIMAL")) << run.output;
    run.type("2\xC3\xA9\xC3\x80"); // "2", e acute, A grave: the code page has only the first
    ASSERT_TRUE(run.waitFor("2??")) << run.output;
    run.settle();
    const auto [row, column] = run.find("2??");
    const char32_t typed[] = {U'2', U'\u00E9', U'\u00C0'};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Cell cell = run.cell(row, column + i);
        EXPECT_EQ(cell.character, typed[i]);
        EXPECT_EQ(cell.foreground, kBlack);
        EXPECT_EQ(cell.background, kCyan);
    }
    EXPECT_EQ(run.cell(row, column + 3).background, kCyan) << "the field's room for the cursor";
    VTermPos cursor{};
    run.cursor(&cursor);
    EXPECT_EQ(cursor.row, row);
    EXPECT_EQ(cursor.col, column + 3);
    run.type("\x1b\x1b\x1b\x1b\x1b");
    EXPECT_EQ(run.exitStatus(), 0);
}

// A terminal smaller than the dialog gets one line that says so, nothing overwritten; Esc still
// cancels, and once the terminal is large enough the dialog shows whole.
TEST(SetupDialogScreen, ATerminalTooSmallGetsANoticeAndTheDialogOnceItGrows) {
    const std::pair<int, int> sizes[] = {{24, 80}, {25, 79}, {20, 60}};
    for (const auto& [rows, columns] : sizes) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        DialogRun run;
        run.start(rows, columns, {});
        ASSERT_TRUE(run.waitFor("Make the terminal at least 80x25")) << run.output;
        run.settle();
        EXPECT_EQ(run.find("Make the terminal").first, 0);
        EXPECT_FALSE(run.showing("Select Sound Card"));
        EXPECT_FALSE(run.showing("Use arrows")) << "the hint is not drawn over anything";
        for (int row = 1; row < rows; ++row) {
            EXPECT_EQ(run.rowText(row), std::string(std::size_t(columns), ' ')) << row;
        }
        run.type("\x1bOB\r"); // ignored: nothing to see them on
        run.resize(25, 80);
        ASSERT_TRUE(run.waitFor(kHint)) << run.output;
        run.settle();
        EXPECT_EQ(run.find(kHint).first, 24);
        EXPECT_EQ(run.find(kHeading).first, 0);
        EXPECT_TRUE(run.showing("Select Sound Card"));
        run.resize(rows, columns);
        ASSERT_TRUE(run.waitFor("Make the terminal at least 80x25")) << run.output;
        run.type("\x1b");
        EXPECT_EQ(run.exitStatus(), 0);
        EXPECT_FALSE(fs::exists(run.dir / "VORTELIX.CFG"));
        EXPECT_NE(run.output.find(kCancelled), std::string::npos);
    }
}

// Where no terminal front end can start, one line on stderr says so before the keys are read
// from standard input; the end of that input is Esc.
TEST(SetupDialogScreen, WithoutATerminalToDrawOnOneLineSaysWhy) {
    struct NoTerminalCase {
        const char* name;
        std::vector<Variable> environment;
        bool stdinNull;
        std::string reason;
    };
    const NoTerminalCase cases[] = {
        {"TERM unset", {{"TERM", std::nullopt}}, false, "TERM is not set"},
        {"TERM unknown",
         {{"TERM", "no-such-terminal"}},
         false,
         "the terminal type \"no-such-terminal\" is unknown"},
        {"standard input not a terminal", {}, true, "standard input is not a terminal"},
    };
    for (const NoTerminalCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRun run;
        run.start(25, 80, c.environment, c.stdinNull);
        const std::string notice = "vortelix: the sound setup cannot be shown (" + c.reason +
                                   "); its keys are read from standard input";
        ASSERT_TRUE(run.waitForOutput(notice + "\r\n")) << run.output;
        if (!c.stdinNull) {
            run.type("\x1b\n"); // a line for the terminal's own line editing
        }
        EXPECT_EQ(run.exitStatus(), 0) << run.output;
        EXPECT_EQ(run.output.find(kEnterFullScreen), std::string::npos);
        EXPECT_NE(run.output.find(kCancelled), std::string::npos);
    }
}

// Every way of being stopped while the dialog has the terminal gives it back: its modes as they
// were, the full screen left, the cursor shown. SIGHUP ends the run like SIGTERM; SIGQUIT keeps
// its default action, after the terminal is back.
TEST(SetupDialogSignals, EverySignalGivesTheTerminalBack) {
    struct SignalCase {
        int signal;
        const char* name;
        int status;
    };
    const SignalCase cases[] = {
        {SIGINT, "SIGINT", 0},
        {SIGTERM, "SIGTERM", 0},
        {SIGHUP, "SIGHUP", 0},
        {SIGQUIT, "SIGQUIT", 128 + SIGQUIT},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRun run;
        run.start(25, 80, {});
        ASSERT_TRUE(run.waitFor("Select Sound Card")) << run.output;
        run.settle();
        const termios during = run.modesNow();
        EXPECT_EQ(during.c_lflag & ICANON, 0u) << "the dialog's own modes";
        kill(run.child, c.signal);
        EXPECT_EQ(run.exitStatus(), c.status) << run.output;
        const termios after = run.modesNow();
        EXPECT_EQ(after.c_lflag, run.initial.c_lflag);
        EXPECT_EQ(after.c_iflag, run.initial.c_iflag);
        EXPECT_EQ(after.c_oflag, run.initial.c_oflag);
        const std::size_t entered = run.output.rfind(kEnterFullScreen);
        ASSERT_NE(entered, std::string::npos);
        EXPECT_NE(run.output.find(kLeaveFullScreen, entered), std::string::npos)
            << "still on the alternate screen";
        EXPECT_GT(run.output.rfind("\x1b[?25h"), run.output.rfind("\x1b[?25l"))
            << "the cursor is left hidden";
        EXPECT_FALSE(fs::exists(run.dir / "VORTELIX.CFG"));
    }
}

// An ALSA that finds no card complains on stderr when the Sound Blaster's detection opens the
// audio output. None of it lands on the dialog; all of it follows on the terminal once the
// dialog has gone.
TEST(SetupDialogScreen, WhatLibrariesPrintStaysOffTheDialog) {
    DialogRun run;
    const fs::path alsaConfig = run.dir / "asound.conf";
    std::ofstream(alsaConfig) << "pcm.!default {\n"
                                 "    type hw\n"
                                 "    card { @func card_inum card 99 }\n"
                                 "}\n";
    run.start(25, 80, {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CONFIG_PATH", alsaConfig.string()}});
    ASSERT_TRUE(run.waitFor("Select Sound Card")) << run.output;
    run.type("\x1bOA\r"); // from No Sound up to the Sound Blaster 16, which is then detected
    ASSERT_TRUE(run.waitFor("Select Sound Card I/O Port Address")) << run.output;
    run.settle();
    const std::size_t entered = run.output.rfind(kEnterFullScreen);
    ASSERT_NE(entered, std::string::npos);
    EXPECT_EQ(run.output.find("ALSA lib", entered), std::string::npos)
        << "written across the dialog";
    EXPECT_FALSE(run.showing("ALSA"));
    EXPECT_EQ(run.find(kHint).first, 24);
    run.type("\x1b");
    EXPECT_EQ(run.exitStatus(), 0);
    const std::size_t left = run.output.find(kLeaveFullScreen, entered);
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(run.output.find("ALSA lib", left), std::string::npos)
        << "what was kept is written after the dialog";
}

} // namespace
