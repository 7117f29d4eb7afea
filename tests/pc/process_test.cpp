/*
 * Checks how a program on the PC layer ends: its exit routines, the status they see, the text page
 * shown at the end, and divide errors sent through vector 0. It also checks what the console
 * writes to a pipe and to a terminal. Since ending the process would end the test run, such bodies
 * run in child processes that initialise the PC, register routines or set a vector, and then exit,
 * halt or fault. The parent compares their output and exit status.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "fake_host.h"
#include "pc/adapter.h"
#include "pc/bios.h"
#include "pc/console.h"
#include "pc/process.h"
#include "pc/text_page.h"
#include "pc/vectors.h"
#include "support/child_process.h"

namespace {

// Runs body in a child in text mode with a blank page, whatever the parent did; 99 when body
// returns without ending the process.
ChildOutput runChild(const std::function<void()>& body) {
    return runInChild([&] {
        adapterConfigure(AdapterParameters{});
        body();
        return 99;
    });
}

// Used as an exit routine, it shows that the status is already set while the routines run.
void writeStatus() {
    consoleWrite(("status " + std::to_string(processExitStatus()) + ";").c_str());
}
void writeFirst() {
    consoleWrite("first;");
}
void writeSecond() {
    consoleWrite("second;");
}
void exitAgain() {
    consoleWrite("again;");
    processExit(9);
}

void putExitPage() {
    Registers registers;
    // The BIOS takes the function number in the high byte of AX and the mode in the low byte.
    registers.ax = kBiosSetVideoMode << 8 | kTextMode80x25;
    videoInterrupt(registers);
    textMemory()[0] = 'E';
    // Attribute 0x1B is bright cyan (B) on blue (1), which the tests expect as the sequence 96;44.
    textMemory()[1] = 0x1B;
}

TEST(ProcessExit, RunsRoutinesNewestFirstThenShowsThePage) {
    const ChildOutput result = runChild([] {
        pcInitialise();
        processAtExit(writeFirst);
        processAtExit(writeSecond);
        processAtExit(writeStatus);
        putExitPage();
        processExit(5);
    });
    EXPECT_EQ(result.status, 5);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the routines' text comes first, newest routine first, and the page follows it.
    ASSERT_EQ(result.out.rfind("status 5;second;first;\x1b[96;44mE", 0), 0u) << result.out;
    putExitPage(); // the same page here, to compare with
    EXPECT_EQ(result.out.substr(result.out.find("\x1b[96;44mE")),
              renderTextPage(textMemory(), 0, 0, false));
}

TEST(ProcessExit, StatusIsMinusOneBeforeExit) {
    EXPECT_EQ(processExitStatus(), -1);
}

TEST(ProcessExit, BlankPageOrGraphicsModeShowsNothing) {
    const ChildOutput blank = runChild([] {
        pcInitialise();
        Registers registers;
        registers.ax = kBiosSetVideoMode << 8 | kTextMode80x25;
        videoInterrupt(registers);
        consoleWrite("message\n");
        processExit(0);
    });
    EXPECT_EQ(blank.status, 0);
    EXPECT_EQ(blank.out, "message\n");
    const ChildOutput graphics = runChild([] {
        pcInitialise();
        // Leaves a visible character in text memory, so the empty output below is not merely that
        // of a page nobody wrote to.
        textMemory()[0] = 'X';
        Registers registers;
        registers.ax = kVbeSetMode;
        registers.bx = 0x101;
        videoInterrupt(registers);
        processExit(1);
    });
    EXPECT_EQ(graphics.status, 1);
    EXPECT_EQ(graphics.out, "");
}

// The nested call goes on with the routines that are left and starts none again. writeFirst runs,
// then exitAgain calls processExit(9), which runs writeStatus; the newer status 9 replaces 4 both
// there and as the result.
TEST(ProcessExit, ExitInsideAnExitRoutineFinishesTheRest) {
    const ChildOutput result = runChild([] {
        pcInitialise();
        processAtExit(writeStatus);
        processAtExit(exitAgain);
        processAtExit(writeFirst);
        processExit(4);
    });
    EXPECT_EQ(result.status, 9);
    EXPECT_EQ(result.out, "first;again;status 9;");
}

TEST(ProcessHalt, RunsNoExitRoutine) {
    const ChildOutput result = runChild([] {
        pcInitialise();
        processAtExit(writeFirst);
        putExitPage();
        // Halting skips the page as well as the routine: the output is empty although the page
        // holds a character.
        processHalt(200);
    });
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.out, "");
}

void trappedAndHalted() {
    consoleWriteError("trapped\n");
    processHalt(42);
}
void trappedAndReturned() {
    consoleWriteError("returned\n");
}
void trappedAndDividedAgain() {
    consoleWriteError("again\n");
    std::raise(SIGFPE);
}

// On x86 this executes a real divide instruction. On other processors it raises SIGFPE directly,
// whatever the divisor is.
[[gnu::noinline]] unsigned divideByZero(unsigned divisor) {
#if defined(__x86_64__) || defined(__i386__)
    // The CPU's own divide fault, which is what vector 0 stands for (and which the undefined
    // behaviour checks of a C++ division would stop before it happened).
    unsigned quotient = 1, remainder = 0;
    // The volatile read hides the constant 0 from the optimiser, so the division has to be carried
    // out at run time.
    volatile unsigned held = divisor;
    unsigned d = held;
    // divl divides the 64-bit number in EDX:EAX by its operand and leaves the quotient in EAX and
    // the remainder in EDX. Both are therefore inputs and outputs, and the upper half starts at 0.
    asm volatile("divl %2" : "+a"(quotient), "+d"(remainder) : "r"(d));
    return quotient;
#else
    std::raise(SIGFPE);
    return divisor;
#endif
}

TEST(DivideError, WithoutRoutineReportsAndHalts) {
    // EXPECT_EXIT runs the block in a process of its own and matches the pattern against its
    // standard error, so the halt does not end the test run.
    EXPECT_EXIT(
        {
            pcInitialise();
            divideByZero(0);
        },
        testing::ExitedWithCode(200), "Divide error");
}

TEST(DivideError, ReachesTheRoutineInVectorZero) {
    EXPECT_EXIT(
        {
            pcInitialise();
            setInterruptVector(kDivideErrorVector, trappedAndHalted);
            divideByZero(0);
        },
        testing::ExitedWithCode(42), "trapped");
}

// A routine that returns does not let the program carry on: its own text comes first, then the
// default report and the halt with status 200.
TEST(DivideError, RoutineThatReturnsStillHalts) {
    EXPECT_EXIT(
        {
            pcInitialise();
            setInterruptVector(kDivideErrorVector, trappedAndReturned);
            std::raise(SIGFPE);
        },
        testing::ExitedWithCode(200), "returned\nDivide error");
}

// The routine raises the signal again while the first fault is still being handled. The pattern is
// anchored at both ends, so the routine's text and the report may each appear once only.
TEST(DivideError, RoutineThatFaultsAgainHaltsOnce) {
    EXPECT_EXIT(
        {
            pcInitialise();
            setInterruptVector(kDivideErrorVector, trappedAndDividedAgain);
            divideByZero(0);
        },
        testing::ExitedWithCode(200), "^again\nDivide error\n$");
}

TEST(Console, ClearWritesNothingToAPipe) {
    const ChildOutput result = runChild([] {
        consoleClear();
        consoleWrite("a");
        consoleWriteError("b");
        consoleWrite("c");
        // _exit flushes no stdio buffers, so text that consoleWrite had left in one would be
        // missing. The "b" is absent from the result because it went to standard error.
        _exit(0);
    });
    EXPECT_EQ(result.out, "ac");
}

// What body writes to a standard output that is a terminal (a pseudo-terminal we read).
ChildOutput runChildOnTerminal(const std::function<void()>& body) {
    ChildOutput result;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    const std::string slaveName = ptsname(master);
    termios raw{};
    // Text still buffered at the fork would be copied into the child, which could then write it a
    // second time.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        tcgetattr(slave, &raw);
        cfmakeraw(&raw); // no newline translation: the bytes as written
        tcsetattr(slave, TCSANOW, &raw);
        dup2(slave, STDOUT_FILENO);
        close(slave);
        close(master);
        adapterConfigure(AdapterParameters{});
        body();
        _exit(99);
    }
    char buffer[4096];
    ssize_t got;
    while ((got = read(master, buffer, sizeof buffer)) > 0) { // EIO once the child is gone
        result.out.append(buffer, static_cast<std::size_t>(got));
    }
    close(master);
    int status = 0;
    // Waited for only after the output has been read to its end: a child blocked on a full
    // terminal buffer could never exit.
    waitpid(child, &status, 0);
    // A death by signal is reported as shells do it: SIGFPE, number 8 on Linux, gives 136.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TEST(Console, TerminalGetsTheClearAndThePlacedPage) {
    const ChildOutput result = runChildOnTerminal([] {
        pcInitialise();
        consoleClear();
        consoleWrite("|");
        putExitPage();
        Registers cursor;
        cursor.ax = kBiosSetCursorPosition << 8;
        // DX holds the row in its high byte and the column in its low byte, both counted from 0.
        // The escape sequence counts from 1, so row 23 and column 0 end up as 24;1 in the tail
        // below.
        cursor.dx = 23 << 8;
        videoInterrupt(cursor);
        processExit(0);
    });
    EXPECT_EQ(result.status, 0);
    // The first clear is consoleClear's, before the bar; the second begins the exit page, which
    // places its rows.
    EXPECT_EQ(result.out.rfind("\x1b[0m\x1b[H\x1b[2J|\x1b[0m\x1b[H\x1b[2J\x1b[1;1H\x1b[96;44mE", 0),
              0u)
        << result.out;
    const std::string tail = "\x1b[0m\x1b[24;1H";
    ASSERT_GE(result.out.size(), tail.size());
    EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
}

} // namespace
