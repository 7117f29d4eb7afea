// A second SIGTERM while the setup dialog has the terminal: on a pseudo-terminal, the process
// ends by the signal with the terminal's modes as it found them and the full screen left.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "host/sdl/run/close_request.h"

namespace {

const std::string kEnterFullScreen = "\x1b[?1049h";
const std::string kLeaveFullScreen = "\x1b[?1l\x1b>\x1b[?1049l\x1b[?25h";

struct TerminalCase {
    const char* name;
    bool dialogModes;      // the terminal is in raw modes, as the dialog sets them, at the signal
    bool outputToTerminal; // standard output is the terminal too
    std::string output;    // what the terminal then receives
};

const TerminalCase kCases[] = {
    {"the dialog has the terminal", true, true, kEnterFullScreen + kLeaveFullScreen},
    {"the terminal as it was found: nothing sent", false, true, kEnterFullScreen},
    {"standard output is not the terminal: modes back, nothing sent", true, false, ""},
};

// The child: the host's start-up, the dialog's modes and screen, then two signals.
[[noreturn]] void runChild(const TerminalCase& c) {
    if (!c.outputToTerminal) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
    }
    closeSignalsInstall();
    if (c.dialogModes) {
        termios modes{};
        tcgetattr(STDIN_FILENO, &modes);
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    if (c.outputToTerminal) {
        const ssize_t written =
            write(STDOUT_FILENO, kEnterFullScreen.data(), kEnterFullScreen.size());
        (void)written;
    }
    std::raise(SIGTERM); // the run is asked to end ...
    std::raise(SIGTERM); // ... and then, as if it hung, for good
    _exit(3);
}

std::string readAll(int master) {
    std::string bytes;
    char buffer[256];
    pollfd readable{master, POLLIN, 0};
    while (poll(&readable, 1, 2000) == 1) {
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) {
            break; // EIO: the child's side is closed
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

TEST(TerminalRestore, ASecondSignalGivesTheTerminalBackBeforeEndingTheProcess) {
    for (const TerminalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        int master = -1;
        const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0) << "no pseudo-terminal here";
        if (child == 0) {
            runChild(c);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        EXPECT_EQ(readAll(master), c.output);

        // The child's side, opened again, has the modes a new terminal starts with.
        const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        termios modes{};
        ASSERT_EQ(tcgetattr(terminal, &modes), 0);
        EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
        EXPECT_EQ(modes.c_iflag & ICRNL, tcflag_t(ICRNL));
        close(terminal);
        close(master);
    }
}

} // namespace
