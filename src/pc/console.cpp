#include "pc/console.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "pc/adapter.h"
#include "pc/host_hooks.h"
#include "pc/text_page.h"

namespace {
bool stdoutIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}
} // namespace

void consoleClear() {
    hostConsoleClear();
    if (!stdoutIsTerminal()) {
        return;
    }
    std::fputs("\x1b[0m\x1b[H\x1b[2J", stdout);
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
    const std::string bytes =
        renderTextPage(textMemory(), textCursorRow(), textCursorColumn(), stdoutIsTerminal());
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    hostConsoleShowTextPage();
}
