#include "pc/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "pc/adapter.h"
#include "pc/host_hooks.h"
#include "pc/text_page.h"

namespace {

// A terminal that says it is dumb (TERM=dumb) has no cursor movement, no clear and no colours.
bool terminalIsDumb() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

// A screen to place text on: standard output is a terminal that can move its cursor.
bool stdoutIsScreen() {
    return isatty(STDOUT_FILENO) == 1 && !terminalIsDumb();
}

// Colours unless the user asked for none (NO_COLOR set and not empty) or the terminal has none;
// a pipe or a file gets them, for whoever shows them later.
bool coloursWanted() {
    const char* noColour = std::getenv("NO_COLOR");
    return (noColour == nullptr || *noColour == '\0') && !terminalIsDumb();
}

} // namespace

void consoleClear() {
    hostConsoleClear();
    if (!stdoutIsScreen()) {
        return;
    }
    std::fputs(coloursWanted() ? "\x1b[0m\x1b[H\x1b[2J" : "\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
}

void consoleWrite(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
    hostConsoleWrite(text);
}

void consoleWriteError(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
    hostConsoleWrite(text);
}

void consoleWriteErrorFromInterrupt(const char* text) {
    (void)!write(STDERR_FILENO, text, std::strlen(text));
}

void consoleShowTextPage() {
    const std::string bytes = renderTextPage(textMemory(), textCursorRow(), textCursorColumn(),
                                             stdoutIsScreen(), coloursWanted());
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    hostConsoleShowTextPage();
}
