// The setup dialog on the terminal: its 80x25 screen (setupLayOut) in the terminal's middle, in
// the terminal's colours and line drawing. ncurses only draws and reads keys; the dialog decides.
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

#include "host/shared/text_font.h"
#include "host/terminal/setup_terminal.h"
#include "pc/host_hooks.h"
#include "sound/setup_layout.h"

namespace {

constexpr int kKeyWaitMs = 100; // how soon a close request is seen while no key comes
constexpr wint_t kEscapeKey = 0x1B;
constexpr wint_t kBackspaceKey = 0x08;
constexpr wint_t kDeleteKey = 0x7F;
constexpr wint_t kFirstTypedKey = 32;
constexpr wint_t kLastTypedKey = 255;

constexpr int kVgaColours = 8; // a text-mode attribute's colours less the bright bit
constexpr std::uint8_t kBrightBit = 0x08;
constexpr std::uint8_t kDarkGrey = 0x08; // black's bright form
constexpr std::uint8_t kHouse = 0x7F;    // code page 437 draws a house where ASCII has Delete

// VGA colours in their own order (black, blue, green, cyan, red, magenta, brown, light grey) as
// curses names them.
constexpr short kCursesColourOf[kVgaColours] = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};
// How light each of the sixteen VGA colours looks (0.30 R + 0.59 G + 0.11 B of its DAC levels),
// for a terminal without colours.
constexpr int kVgaLightness[16] = {0,  19,  100, 119, 51,  70,  101, 170,
                                   85, 104, 185, 204, 136, 155, 236, 255};

// ncurses takes these signals when nobody else has; the session gives them back when it ends.
constexpr int kCursesSignals[] = {SIGINT, SIGTERM, SIGTSTP, SIGWINCH};
constexpr int kCursesSignalCount = sizeof kCursesSignals / sizeof kCursesSignals[0];

// The one ncurses session; closed on every way out, exit() included.
struct Session {
    SCREEN* screen = nullptr;
    struct sigaction savedSignals[kCursesSignalCount] = {};
    std::string savedLocale;
    bool active = false;
    bool colours = false;
    short pairOf[kVgaColours][kVgaColours] = {}; // foreground, background; 0 until made
    short pairsMade = 0;
    int savedStderr = -1;    // the terminal, while standard error goes to the capture
    int capturedStderr = -1; // what was written to standard error meanwhile
};
Session session;

// Libraries write their complaints to standard error (ALSA when a probe finds no card); on the
// terminal they would land across the dialog and stay there. While the dialog has the screen
// they go to a memory file instead.
void captureStderr() {
    if (isatty(STDERR_FILENO) != 1) {
        return;
    }
    std::fflush(stderr);
    const int capture = memfd_create("vortelix-setup-stderr", MFD_CLOEXEC);
    if (capture < 0) {
        return;
    }
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || dup2(capture, STDERR_FILENO) < 0) {
        if (saved >= 0) {
            close(saved);
        }
        close(capture);
        return;
    }
    session.savedStderr = saved;
    session.capturedStderr = capture;
}

// Standard error back on the terminal, and what was kept from it written there, in order.
void replayStderr() {
    if (session.savedStderr < 0) {
        return;
    }
    std::fflush(stderr);
    dup2(session.savedStderr, STDERR_FILENO);
    close(session.savedStderr);
    session.savedStderr = -1;
    char buffer[4096];
    ssize_t got;
    lseek(session.capturedStderr, 0, SEEK_SET);
    while ((got = read(session.capturedStderr, buffer, sizeof buffer)) > 0) {
        const char* at = buffer;
        while (got > 0) {
            const ssize_t written = write(STDERR_FILENO, at, static_cast<std::size_t>(got));
            if (written <= 0) {
                break;
            }
            at += written;
            got -= written;
        }
    }
    close(session.capturedStderr);
    session.capturedStderr = -1;
}

void closeSession() {
    if (!session.active) {
        return;
    }
    session.active = false;
    curs_set(1);
    endwin();
    delscreen(session.screen);
    session.screen = nullptr;
    std::setlocale(LC_CTYPE, session.savedLocale.c_str());
    for (int i = 0; i < kCursesSignalCount; ++i) {
        sigaction(kCursesSignals[i], &session.savedSignals[i], nullptr);
    }
    replayStderr();
}

struct SessionGuard {
    ~SessionGuard() { closeSession(); }
};

TerminalSetup openSession() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        return TerminalSetup::NotATerminal;
    }
    static bool exitHookRegistered = false;
    if (!exitHookRegistered) {
        std::atexit(closeSession);
        exitHookRegistered = true;
    }
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    session.savedLocale = locale ? locale : "C";
    std::setlocale(LC_CTYPE, "");
    for (int i = 0; i < kCursesSignalCount; ++i) {
        sigaction(kCursesSignals[i], nullptr, &session.savedSignals[i]);
    }
    // Asked first on its own: newterm with a TERM it does not know leaks what it had set up.
    int known = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &known) != OK) {
        std::setlocale(LC_CTYPE, session.savedLocale.c_str());
        return TerminalSetup::UnknownTerminal;
    }
    del_curterm(cur_term);
    session.screen = newterm(nullptr, stdout, stdin);
    if (!session.screen) {
        std::setlocale(LC_CTYPE, session.savedLocale.c_str());
        return TerminalSetup::UnknownTerminal;
    }
    set_term(session.screen);
    session.active = true;
    set_escdelay(0); // Esc answers at once
    cbreak();        // Ctrl-C still raises SIGINT, which the host turns into a close request
    noecho();
    keypad(stdscr, TRUE);
    wtimeout(stdscr, kKeyWaitMs);
    session.colours = has_colors();
    session.pairsMade = 0;
    std::memset(session.pairOf, 0, sizeof session.pairOf);
    if (session.colours) {
        start_color();
    }
    captureStderr();
    return TerminalSetup::Shown;
}

// The colour pair of a cell's colours, made the first time they are met; 0 when the terminal
// has no pair left for them.
short colourPair(std::uint8_t attribute) {
    const int foreground = attribute & (kVgaColours - 1);
    const int background = (attribute >> 4) & (kVgaColours - 1);
    short& pair = session.pairOf[foreground][background];
    if (pair == 0 && session.pairsMade + 1 < COLOR_PAIRS) {
        pair = ++session.pairsMade;
        init_pair(pair, kCursesColourOf[foreground], kCursesColourOf[background]);
    }
    return pair;
}

// A cell's attribute as curses draws it. With colours, a bright foreground is bold, but dark
// grey: bold black is black or an unreadable grey, depending on the terminal. Without them, a
// cell whose background is lighter than its text is reversed (the bars, the selection, the
// field) and the rest is plain.
attr_t rendition(std::uint8_t attribute) {
    const std::uint8_t foreground = attribute & 0x0F;
    const std::uint8_t background = attribute >> 4; // bit 7 a bright background, not a blink
    if (session.colours) {
        if (const short pair = colourPair(attribute); pair != 0) {
            const bool bold = (foreground & kBrightBit) != 0 && foreground != kDarkGrey;
            return COLOR_PAIR(pair) | (bold ? A_BOLD : A_NORMAL);
        }
    }
    return kVgaLightness[background] > kVgaLightness[foreground] ? A_REVERSE : A_NORMAL;
}

// The background curses fills with: the colour pair only, as an attribute in it (bold) would be
// added to every cell drawn, the bar's black on cyan included.
chtype backgroundOf(std::uint8_t attribute) {
    return ' ' | (session.colours ? COLOR_PAIR(colourPair(attribute)) : 0);
}

// The line-drawing character curses has for a code page 437 one, 0 where it has none: curses
// knows how each terminal draws the box and the arrows.
chtype lineDrawing(std::uint8_t code) {
    switch (code) {
    case kBoxTopLeft:
        return ACS_ULCORNER;
    case kBoxTopRight:
        return ACS_URCORNER;
    case kBoxBottomLeft:
        return ACS_LLCORNER;
    case kBoxBottomRight:
        return ACS_LRCORNER;
    case kBoxHorizontal:
        return ACS_HLINE;
    case kBoxVertical:
        return ACS_VLINE;
    case kArrowUp:
        return ACS_UARROW;
    case kArrowDown:
        return ACS_DARROW;
    default:
        return 0;
    }
}

// A character beyond ASCII, in the attributes set last.
void putWide(int y, int x, wchar_t character) {
    wchar_t text[2] = {character, 0};
    cchar_t cell;
    setcchar(&cell, text, A_NORMAL, 0, nullptr);
    mvadd_wch(y, x, &cell);
}

// The dialog's screen with its top left at (originY, originX). The field's typed bytes are put
// from the dialog itself, as the Latin-1 characters they are, since the cells hold only those
// code page 437 has.
void paint(const SetupScreen& screen, const SetupDialog& dialog, int originY, int originX) {
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            const std::uint8_t code = screen.character(row, column);
            attrset(rendition(screen.attribute(row, column)));
            if (const chtype line = lineDrawing(code); line != 0) {
                mvaddch(originY + row, originX + column, line);
            } else if (code >= ' ' && code < kHouse) {
                mvaddch(originY + row, originX + column, code);
            } else {
                putWide(originY + row, originX + column,
                        static_cast<wchar_t>(cp437Character(code)));
            }
        }
    }
    if (screen.fieldRow >= 0) {
        for (int i = 0; i < dialog.field.length; ++i) {
            const int column = screen.fieldColumn + i;
            attrset(rendition(screen.attribute(screen.fieldRow, column)));
            putWide(originY + screen.fieldRow, originX + column, dialog.field.text[i]);
        }
    }
    if (screen.cursorShown) {
        move(originY + screen.cursorRow, originX + screen.cursorColumn);
    }
    curs_set(screen.cursorShown ? 1 : 0);
}

// What a terminal too small for the dialog shows instead of it: one line, cut to the width.
void drawTooSmall() {
    bkgdset(backgroundOf(kSetupScreenAttribute));
    erase();
    const std::string notice = "Make the terminal at least 80x25 for the sound setup (now " +
                               std::to_string(COLS) + "x" + std::to_string(LINES) +
                               "); Esc cancels";
    attrset(rendition(kSetupScreenAttribute));
    mvaddnstr(0, 0, notice.c_str(), COLS);
    curs_set(0);
    refresh();
}

bool terminalTooSmall() {
    return COLS < kTextColumns || LINES < kTextRows;
}

void draw(const SetupDialog& dialog) {
    if (terminalTooSmall()) {
        return drawTooSmall();
    }
    bkgdset(backgroundOf(kSetupScreenAttribute)); // beyond the dialog's 80x25, where there is more
    erase();
    SetupScreen screen;
    setupLayOut(dialog, &screen);
    paint(screen, dialog, (LINES - kTextRows) / 2, (COLS - kTextColumns) / 2);
    refresh();
}

enum class TerminalInput { None, Key, Resized };

// The next key, if one came within the wait.
TerminalInput readKey(SetupKey* key) {
    wint_t c = 0;
    const int kind = get_wch(&c);
    if (kind == ERR) {
        return TerminalInput::None;
    }
    if (kind == KEY_CODE_YES) {
        switch (c) {
        case KEY_UP:
            *key = {SetupKeyKind::Up, 0};
            return TerminalInput::Key;
        case KEY_DOWN:
            *key = {SetupKeyKind::Down, 0};
            return TerminalInput::Key;
        case KEY_ENTER:
            *key = {SetupKeyKind::Enter, 0};
            return TerminalInput::Key;
        case KEY_BACKSPACE:
            *key = {SetupKeyKind::Backspace, 0};
            return TerminalInput::Key;
        case KEY_RESIZE:
            return TerminalInput::Resized;
        default:
            return TerminalInput::None;
        }
    }
    if (c == kEscapeKey) {
        *key = {SetupKeyKind::Escape, 0};
    } else if (c == '\n' || c == '\r') {
        *key = {SetupKeyKind::Enter, 0};
    } else if (c == kBackspaceKey || c == kDeleteKey) {
        *key = {SetupKeyKind::Backspace, 0};
    } else if (c >= kFirstTypedKey && c <= kLastTypedKey) {
        *key = {SetupKeyKind::Character, static_cast<unsigned char>(c)};
    } else {
        return TerminalInput::None;
    }
    return TerminalInput::Key;
}

} // namespace

TerminalSetup setupRunOnTerminal(SetupDialog* dialog) {
    if (const TerminalSetup opened = openSession(); opened != TerminalSetup::Shown) {
        return opened;
    }
    SessionGuard guard;
    bool redraw = true;
    while (dialog->status == SetupStatus::Asking) {
        if (redraw) {
            draw(*dialog);
        }
        redraw = false;
        if (hostCloseRequested()) {
            setupDialogCancel(dialog); // a close answers like Esc in a list
            break;
        }
        SetupKey key;
        switch (readKey(&key)) {
        case TerminalInput::Key:
            // Too small to show the dialog, only Esc (which the notice names) answers.
            if (terminalTooSmall() && key.kind != SetupKeyKind::Escape) {
                break;
            }
            setupDialogKey(dialog, key);
            redraw = true;
            break;
        case TerminalInput::Resized:
            redraw = true;
            break;
        case TerminalInput::None:
            break;
        }
    }
    return TerminalSetup::Shown;
}

void setupNoTerminalNotice(TerminalSetup why) {
    const char* term = std::getenv("TERM");
    std::string reason;
    switch (why) {
    case TerminalSetup::Shown:
        return;
    case TerminalSetup::NotATerminal:
        reason = isatty(STDIN_FILENO) != 1 ? "standard input is not a terminal"
                                           : "standard output is not a terminal";
        break;
    case TerminalSetup::UnknownTerminal:
        reason = term == nullptr || *term == '\0'
                     ? std::string("TERM is not set")
                     : "the terminal type \"" + std::string(term) + "\" is unknown";
        break;
    }
    std::fprintf(stderr,
                 "vortelix: the sound setup cannot be shown (%s); its keys are read from "
                 "standard input\n",
                 reason.c_str());
    std::fflush(stderr);
}
