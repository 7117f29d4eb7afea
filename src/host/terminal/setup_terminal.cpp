// The setup dialog on the terminal: an 80x25 blue screen with the heading, the question in a
// framed box and the hint line. ncurses only draws and reads keys; the dialog decides.
#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

#include "host/terminal/setup_terminal.h"
#include "pc/host_hooks.h"

namespace {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kKeyWaitMs = 100; // how soon a close request is seen while no key comes
constexpr wint_t kEscapeKey = 0x1B;
constexpr wint_t kBackspaceKey = 0x08;
constexpr wint_t kDeleteKey = 0x7F;
constexpr wint_t kFirstTypedKey = 32;
constexpr wint_t kLastTypedKey = 255;

enum ColourPair : short {
    kPairScreen = 1,
    kPairBar,
    kPairFrame,
    kPairSelection,
    kPairField,
    kPairShadow
};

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
    int savedStderr = -1;    // the terminal, while standard error goes to the capture
    int capturedStderr = -1; // what was written to standard error meanwhile
};
Session session;

// Libraries write their complaints to standard error (ALSA when a probe finds no card); on the
// terminal they would land across the dialog and stay there. While the dialog has the screen
// they go to a memory file instead.
void captureStderr() {
    if (isatty(STDERR_FILENO) != 1)
        return;
    std::fflush(stderr);
    const int capture = memfd_create("vortelix-setup-stderr", MFD_CLOEXEC);
    if (capture < 0)
        return;
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || dup2(capture, STDERR_FILENO) < 0) {
        if (saved >= 0)
            close(saved);
        close(capture);
        return;
    }
    session.savedStderr = saved;
    session.capturedStderr = capture;
}

// Standard error back on the terminal, and what was kept from it written there, in order.
void replayStderr() {
    if (session.savedStderr < 0)
        return;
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
            if (written <= 0)
                break;
            at += written;
            got -= written;
        }
    }
    close(session.capturedStderr);
    session.capturedStderr = -1;
}

void closeSession() {
    if (!session.active)
        return;
    session.active = false;
    curs_set(1);
    endwin();
    delscreen(session.screen);
    session.screen = nullptr;
    std::setlocale(LC_CTYPE, session.savedLocale.c_str());
    for (int i = 0; i < kCursesSignalCount; ++i)
        sigaction(kCursesSignals[i], &session.savedSignals[i], nullptr);
    replayStderr();
}

struct SessionGuard {
    ~SessionGuard() { closeSession(); }
};

TerminalSetup openSession() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return TerminalSetup::NotATerminal;
    static bool exitHookRegistered = false;
    if (!exitHookRegistered) {
        std::atexit(closeSession);
        exitHookRegistered = true;
    }
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    session.savedLocale = locale ? locale : "C";
    std::setlocale(LC_CTYPE, "");
    for (int i = 0; i < kCursesSignalCount; ++i)
        sigaction(kCursesSignals[i], nullptr, &session.savedSignals[i]);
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
    if (session.colours) {
        start_color();
        init_pair(kPairScreen, COLOR_WHITE, COLOR_BLUE);
        init_pair(kPairBar, COLOR_BLACK, COLOR_CYAN);
        init_pair(kPairFrame, COLOR_YELLOW, COLOR_BLUE);
        init_pair(kPairSelection, COLOR_BLACK, COLOR_WHITE);
        init_pair(kPairField, COLOR_BLACK, COLOR_CYAN);
        init_pair(kPairShadow, COLOR_BLACK, COLOR_BLACK);
    }
    captureStderr();
    return TerminalSetup::Shown;
}

attr_t style(ColourPair pair) {
    if (session.colours)
        return COLOR_PAIR(pair) | (pair == kPairScreen || pair == kPairFrame ? A_BOLD : A_NORMAL);
    return pair == kPairScreen || pair == kPairFrame ? A_NORMAL : A_REVERSE;
}

void fillRow(int y, int x, int width, attr_t attributes) {
    attrset(attributes);
    mvhline(y, x, ' ', width);
}

void putCentred(int y, int x, int width, const char* text, attr_t attributes) {
    const int length = static_cast<int>(std::strlen(text));
    attrset(attributes);
    mvaddstr(y, x + std::max(0, (width - length) / 2), text);
}

// A character of an entry field: bytes 128 to 255 show as the Latin-1 characters they are.
void putFieldCharacter(int y, int x, unsigned char c) {
    wchar_t text[2] = {static_cast<wchar_t>(c), 0};
    cchar_t cell;
    setcchar(&cell, text, A_NORMAL, 0, nullptr);
    mvadd_wch(y, x, &cell);
}

void drawFrame(int y, int x, int height, int width, const char* title) {
    const attr_t frame = style(kPairFrame);
    for (int row = 0; row < height; ++row)
        fillRow(y + row, x, width, style(kPairScreen));
    attrset(frame);
    mvaddch(y, x, ACS_ULCORNER);
    mvhline(y, x + 1, ACS_HLINE, width - 2);
    mvaddch(y, x + width - 1, ACS_URCORNER);
    mvvline(y + 1, x, ACS_VLINE, height - 2);
    mvvline(y + 1, x + width - 1, ACS_VLINE, height - 2);
    mvaddch(y + height - 1, x, ACS_LLCORNER);
    mvhline(y + height - 1, x + 1, ACS_HLINE, width - 2);
    mvaddch(y + height - 1, x + width - 1, ACS_LRCORNER);
    std::string caption = std::string(" ") + title + " ";
    putCentred(y, x, width, caption.c_str(), frame);
    // The shadow, two columns right and one row below.
    if (session.colours) {
        attrset(COLOR_PAIR(kPairShadow));
        mvvline(y + 1, x + width, ' ', height);
        mvvline(y + 1, x + width + 1, ' ', height);
        mvhline(y + height, x + 2, ' ', width);
    }
}

void drawList(const SetupDialog& dialog, int originY, int originX) {
    const SetupList& list = dialog.list;
    int longest = static_cast<int>(std::strlen(dialog.title)) + 2;
    for (int i = 0; i < list.count; ++i)
        longest = std::max(longest, static_cast<int>(std::strlen(list.entries[i])) + 4);
    const int rows = std::min(list.count, kSetupVisibleEntries);
    const int width = longest + 4;
    const int height = rows + 2;
    const int y = originY + (kScreenRows - height) / 2;
    const int x = originX + (kScreenColumns - width) / 2;
    drawFrame(y, x, height, width, dialog.title);
    for (int row = 0; row < rows; ++row) {
        const int index = list.top + row;
        const attr_t attributes =
            index == list.selected ? style(kPairSelection) : style(kPairScreen);
        fillRow(y + 1 + row, x + 1, width - 2, attributes);
        mvaddstr(y + 1 + row, x + 3, list.entries[index]);
    }
    attrset(style(kPairFrame));
    if (list.top > 0)
        mvaddch(y, x + width - 2, ACS_UARROW);
    if (list.top + rows < list.count)
        mvaddch(y + height - 1, x + width - 2, ACS_DARROW);
}

void drawField(const SetupDialog& dialog, int originY, int originX) {
    const SetupField& field = dialog.field;
    const int width =
        std::max(static_cast<int>(std::strlen(dialog.title)) + 6, field.maxLength + 8);
    const int height = 3;
    const int y = originY + (kScreenRows - height) / 2;
    const int x = originX + (kScreenColumns - width) / 2;
    drawFrame(y, x, height, width, dialog.title);
    const int fieldX = x + (width - (field.maxLength + 1)) / 2;
    fillRow(y + 1, fieldX, field.maxLength + 1, style(kPairField));
    for (int i = 0; i < field.length; ++i)
        putFieldCharacter(y + 1, fieldX + i, field.text[i]);
    move(y + 1, fieldX + field.length);
}

// What a terminal too small for the dialog shows instead of it: one line, cut to the width.
void drawTooSmall() {
    bkgdset(' ' | COLOR_PAIR(session.colours ? kPairScreen : 0));
    erase();
    const std::string notice = "Make the terminal at least 80x25 for the sound setup (now " +
                               std::to_string(COLS) + "x" + std::to_string(LINES) +
                               "); Esc cancels";
    attrset(style(kPairScreen));
    mvaddnstr(0, 0, notice.c_str(), COLS);
    curs_set(0);
    refresh();
}

bool terminalTooSmall() {
    return COLS < kScreenColumns || LINES < kScreenRows;
}

void draw(const SetupDialog& dialog) {
    if (terminalTooSmall())
        return drawTooSmall();
    // The background carries the colour pair only: an attribute in it (bold) would be added to
    // every cell drawn, the bar's black on cyan included.
    bkgdset(' ' | COLOR_PAIR(session.colours ? kPairScreen : 0));
    erase();
    const int originY = (LINES - kScreenRows) / 2;
    const int originX = (COLS - kScreenColumns) / 2;
    const int hintY = originY + kScreenRows - 1;
    fillRow(originY, originX, kScreenColumns, style(kPairBar));
    putCentred(originY, originX, kScreenColumns, kSetupHeading, style(kPairBar));
    fillRow(hintY, originX, kScreenColumns, style(kPairBar));
    putCentred(hintY, originX, kScreenColumns, kSetupHint, style(kPairBar));
    if (dialog.inField)
        drawField(dialog, originY, originX);
    else
        drawList(dialog, originY, originX);
    curs_set(dialog.inField ? 1 : 0);
    refresh();
}

enum class TerminalInput { None, Key, Resized };

// The next key, if one came within the wait.
TerminalInput readKey(SetupKey* key) {
    wint_t c = 0;
    const int kind = get_wch(&c);
    if (kind == ERR)
        return TerminalInput::None;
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
    if (c == kEscapeKey)
        *key = {SetupKeyKind::Escape, 0};
    else if (c == '\n' || c == '\r')
        *key = {SetupKeyKind::Enter, 0};
    else if (c == kBackspaceKey || c == kDeleteKey)
        *key = {SetupKeyKind::Backspace, 0};
    else if (c >= kFirstTypedKey && c <= kLastTypedKey)
        *key = {SetupKeyKind::Character, static_cast<unsigned char>(c)};
    else
        return TerminalInput::None;
    return TerminalInput::Key;
}

} // namespace

TerminalSetup setupRunOnTerminal(SetupDialog* dialog) {
    if (const TerminalSetup opened = openSession(); opened != TerminalSetup::Shown)
        return opened;
    SessionGuard guard;
    bool redraw = true;
    while (dialog->status == SetupStatus::Asking) {
        if (redraw)
            draw(*dialog);
        redraw = false;
        if (hostCloseRequested()) {
            setupDialogCancel(dialog); // a close answers like Esc in a list
            break;
        }
        SetupKey key;
        switch (readKey(&key)) {
        case TerminalInput::Key:
            // Too small to show the dialog, only Esc (which the notice names) answers.
            if (terminalTooSmall() && key.kind != SetupKeyKind::Escape)
                break;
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
