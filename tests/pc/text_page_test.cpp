/*
 * Checks how an 80 by 25 page of character and attribute bytes becomes UTF-8 text with ANSI colour
 * sequences. Tables pin the translation of single characters and attributes, then pages built by
 * hand go through renderTextPage, and lastly consoleShowTextPage writes to a real pipe or
 * pseudo-terminal. The console tests take renderTextPage's result as the expected output, so they
 * rest on the tests before them. Text memory, the cursor, standard output and the environment
 * belong to the whole process, so the cases that change the environment run in a child.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "fake_host.h"
#include "pc/adapter.h"
#include "pc/bios.h"
#include "pc/console.h"
#include "pc/text_page.h"
#include "support/child_process.h"

namespace {

struct GlyphCase {
    std::uint8_t character;
    const char* utf8;
};

class Cp437 : public testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437, TranslatesToUtf8) {
    EXPECT_STREQ(cp437ToUtf8(GetParam().character), GetParam().utf8);
}

// Codes such as 0x01 and 0x7F must come out as pictures, since the raw byte would act as a control
// code on a terminal. 0x00 becomes a space, which keeps a zeroed cell one column wide.
INSTANTIATE_TEST_SUITE_P(Glyphs, Cp437,
                         testing::Values(GlyphCase{0x00, " "}, GlyphCase{0x01, "\u263A"},
                                         GlyphCase{0x20, " "}, GlyphCase{'A', "A"},
                                         GlyphCase{'\\', "\\"}, GlyphCase{0x7F, "\u2302"},
                                         GlyphCase{0x81, "\u00FC"}, GlyphCase{0xB0, "\u2591"},
                                         GlyphCase{0xC4, "\u2500"}, GlyphCase{0xC9, "\u2554"},
                                         GlyphCase{0xDB, "\u2588"}, GlyphCase{0xDC, "\u2584"},
                                         GlyphCase{0xDF, "\u2580"}, GlyphCase{0xE1, "\u00DF"},
                                         GlyphCase{0xFE, "\u25A0"}, GlyphCase{0xFF, "\u00A0"}));

TEST(Cp437, EveryCharacterIsOneGlyph) {
    for (int c = 0; c < 256; ++c) {
        const std::string glyph = cp437ToUtf8(static_cast<std::uint8_t>(c));
        // An empty string needs its own check: its glyph[0] is the terminating zero, which would
        // pass the lead byte test below.
        ASSERT_FALSE(glyph.empty()) << c;
        // One code point: a lead byte, then only continuation bytes.
        ASSERT_NE(static_cast<unsigned char>(glyph[0]) & 0xC0, 0x80) << c;
        // For 0xDB the bytes are E2 96 88: masked with 0xC0 they give C0, 80, 80.
        for (std::size_t i = 1; i < glyph.size(); ++i) {
            ASSERT_EQ(static_cast<unsigned char>(glyph[i]) & 0xC0, 0x80) << c;
        }
    }
}

struct AttributeCase {
    std::uint8_t attribute;
    const char* sgr;
};

class Attribute : public testing::TestWithParam<AttributeCase> {};

TEST_P(Attribute, MapsVgaColoursToSgr) {
    EXPECT_EQ(sgrForAttribute(GetParam().attribute), GetParam().sgr);
}

// The low four bits are the foreground, the high four the background, and bit 3 of each picks the
// bright range. VGA has blue in bit 0 and red in bit 2, SGR the reverse. So in 0x1B the foreground
// 0xB is bright plus 3, which swaps to 6 and gives 96, and the background 1 swaps to 4 and gives
// 44.
INSTANTIATE_TEST_SUITE_P(Colours, Attribute,
                         testing::Values(AttributeCase{0x07, "\x1b[37;40m"},  // light grey on black
                                         AttributeCase{0x0F, "\x1b[97;40m"},  // white
                                         AttributeCase{0x1B, "\x1b[96;44m"},  // bright cyan on blue
                                         AttributeCase{0x01, "\x1b[34;40m"},  // blue
                                         AttributeCase{0x09, "\x1b[94;40m"},  // bright blue
                                         AttributeCase{0x08, "\x1b[90;40m"},  // dark grey
                                         AttributeCase{0x00, "\x1b[30;40m"},  // black on black
                                         AttributeCase{0x46, "\x1b[33;41m"},  // brown on red
                                         AttributeCase{0x5C, "\x1b[91;45m"},  // light red
                                         AttributeCase{0xE2, "\x1b[32;103m"}, // on yellow
                                         AttributeCase{0xF3, "\x1b[36;107m"}));

// Each cell is a character byte followed by its attribute byte. All cells share white on black, so
// an untouched row needs a single colour sequence.
std::array<std::uint8_t, kTextMemoryBytes> blankPage() {
    std::array<std::uint8_t, kTextMemoryBytes> cells{};
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = 0x20;
        cells[i + 1] = 0x0F;
    }
    return cells;
}

// Lines count from 0, and the text must hold at least that many newlines: a failed find gives
// npos, and npos + 1 wraps to 0, back at the first line.
std::string splitLine(const std::string& text, int line) {
    std::size_t start = 0;
    for (int i = 0; i < line; ++i) {
        start = text.find('\n', start) + 1;
    }
    return text.substr(start, text.find('\n', start) - start);
}

TEST(TextPage, PipeGetsTwentyFiveLinesWithColours) {
    auto cells = blankPage();
    // Row 0: a banner block, a lower half block, an upper half block on blue, then blank.
    cells[0] = 0xDB;
    cells[1] = 0x1B;
    cells[2] = 0xDC;
    cells[3] = 0x1B;
    cells[4] = 0xDF;
    cells[5] = 0x01;
    // Row 5: a heading line.
    cells[5 * 160 + 0] = 0xC4;
    // A row is 80 cells of two bytes, so row 5 starts at byte 800.
    cells[5 * 160 + 1] = 0x09;
    cells[5 * 160 + 2] = 'K';
    cells[5 * 160 + 3] = 0x0B;
    // The colour argument is left at its default, which the expected rows below show to be on.
    const std::string out = renderTextPage(cells.data(), 23, 0, false);
    std::size_t lines = 0;
    for (char c : out) {
        lines += c == '\n';
    }
    EXPECT_EQ(lines, 25u);
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << "no clear on a pipe";
    const std::string row0 = splitLine(out, 0);
    // A sequence is written where the attribute changes, not for each cell: the first two cells
    // share 0x1B and one sequence. Three blocks and 77 blanks make the 80 columns, and the reset
    // ends every row.
    EXPECT_EQ(row0, "\x1b[96;44m\u2588\u2584\x1b[34;40m\u2580\x1b[97;40m" + std::string(77, ' ') +
                        "\x1b[0m");
    const std::string row5 = splitLine(out, 5);
    EXPECT_EQ(row5.substr(0, row5.find('K') + 1), "\x1b[94;40m\u2500\x1b[96;40mK");
    EXPECT_EQ(splitLine(out, 24), "\x1b[97;40m" + std::string(80, ' ') + "\x1b[0m");
}

TEST(TextPage, TerminalIsClearedDrawnAndCursorPlaced) {
    auto cells = blankPage();
    // The bottom right cell, at byte 3998, is the last one drawn, so the output must end with it,
    // the reset and the cursor move.
    cells[24 * 160 + 79 * 2] = 'Z';
    const std::string out = renderTextPage(cells.data(), 23, 0, true);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "starts with a clear";
    EXPECT_NE(out.find("\x1b[1;1H"), std::string::npos);
    EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);
    EXPECT_EQ(out.find('\n'), std::string::npos) << "rows are placed, not scrolled";
    // Cursor positions count from 0 in the call and from 1 in the sequence, so row 23, column 0
    // becomes 24;1.
    const std::string tail = "Z\x1b[0m\x1b[24;1H";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail)
        << "attributes reset, cursor at row 24 column 1";
}

TEST(TextPage, CursorOffThePageStaysOnIt) {
    const auto cells = blankPage();
    const std::string out = renderTextPage(cells.data(), 30, 90, true);
    // Row 30 and column 90 are held to 24 and 79, sent as 25;80. The whole sequence is 8 bytes
    // long.
    EXPECT_EQ(out.substr(out.size() - 8), "\x1b[25;80H");
}

// What consoleShowTextPage writes to a standard output that is a pipe.
std::string showThroughPipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Text already buffered must reach the real standard output before the descriptor is swapped,
    // or it would end up in the pipe.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    // Nothing reads the pipe until this call has returned, so the page has to fit in the pipe's
    // buffer.
    consoleShowTextPage();
    std::fflush(stdout);
    // Besides restoring standard output, this closes the last write end of the pipe. While one
    // stayed open, the read loop below would wait for more instead of seeing the end.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    return out;
}

TEST(TextPage, ConsoleShowsTextMemory) {
    fakeHostReset();
    adapterConfigure(AdapterParameters{});
    std::uint8_t* text = textMemory();
    text[0] = 'H';
    text[1] = 0x0F;
    text[2] = 'i';
    text[3] = 0x0F;
    const std::string out = showThroughPipe();
    // The colour sequence takes 8 characters and "Hi" two. The cells after it were not written
    // here and show as light grey blanks, the state adapterConfigure left.
    EXPECT_EQ(splitLine(out, 0).substr(0, 10), "\x1b[97;40mHi");
    EXPECT_EQ(splitLine(out, 0).substr(10, 9), "\x1b[37;40m ");
    EXPECT_EQ(out, renderTextPage(text, textCursorRow(), textCursorColumn(), false));
}

// Where the exit page goes and what the environment says about colours.
struct ConsoleFormCase {
    const char* name;
    bool terminal;       // standard output is a pseudo-terminal, else a pipe
    const char* term;    // TERM, or unset
    const char* noColor; // NO_COLOR, or unset
    bool placed;         // rows placed on a cleared screen, else 25 lines
    bool colours;
};

// Placing needs a terminal that is not dumb. Colours need TERM to be other than dumb and NO_COLOR
// to be unset or empty, whatever the output is; a missing TERM does not count as dumb.
const ConsoleFormCase kConsoleForms[] = {
    {"terminal", true, "xterm", nullptr, true, true},
    {"terminal, NO_COLOR", true, "xterm", "1", true, false},
    {"terminal, NO_COLOR empty counts as unset", true, "xterm", "", true, true},
    {"dumb terminal", true, "dumb", nullptr, false, false},
    {"pipe", false, "xterm", nullptr, false, true},
    {"pipe, no TERM", false, nullptr, nullptr, false, true},
    {"pipe, NO_COLOR", false, "xterm", "1", false, false},
    {"pipe, TERM=dumb", false, "dumb", nullptr, false, false},
};

// The page the child shows: one white-on-blue cell, one bright cell, the cursor at row 23.
void putTestPage() {
    adapterConfigure(AdapterParameters{});
    std::uint8_t* text = textMemory();
    text[0] = 0xDB; // a full block, three bytes of UTF-8
    text[1] = 0x1F;
    text[2] = 'K';
    text[3] = 0x0E;
    Registers registers;
    // The function number goes in the high byte of ax and the row in the high byte of dx, with
    // column 0 in the low byte: 23 << 8 is 0x1700.
    registers.ax = kBiosSetCursorPosition << 8;
    registers.dx = 23 << 8;
    videoInterrupt(registers);
}

// Call this in a forked child, as it changes the environment and ends the process. _exit skips the
// exit handlers inherited from the test program and does not flush stdio, hence the explicit flush
// before it.
[[noreturn]] void showPageInChild(const ConsoleFormCase& c) {
    if (c.term != nullptr) {
        setenv("TERM", c.term, 1);
    } else {
        unsetenv("TERM");
    }
    if (c.noColor != nullptr) {
        setenv("NO_COLOR", c.noColor, 1);
    } else {
        unsetenv("NO_COLOR");
    }
    putTestPage();
    consoleShowTextPage();
    std::fflush(stdout);
    _exit(0);
}

std::string readUntilEnd(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

// A terminal's line discipline turns each newline written into a carriage return and a newline, so
// expected text needs the same change.
std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Colours only where they belong: NO_COLOR and a dumb terminal get the same characters as plain
// text; a dumb terminal gets no cursor movement either; a pipe keeps the colours.
TEST(TextPage, ColoursAndPlacingFollowTheConsole) {
    fakeHostReset();
    // The parent sets up the same page as the child, so that it can render the expected output
    // from its own text memory.
    putTestPage();
    const std::uint8_t* page = textMemory();
    for (const ConsoleFormCase& c : kConsoleForms) {
        SCOPED_TRACE(c.name);
        // Anything still buffered at the fork would be copied into the child and come out in front
        // of its page.
        std::fflush(stdout);
        std::string out;
        if (c.terminal) {
            int master = -1;
            const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
            ASSERT_GE(child, 0);
            if (child == 0) {
                showPageInChild(c);
            }
            // Read before waiting: a child blocked on a full terminal buffer would not exit.
            out = readUntilEnd(master); // ends in EIO once the child has gone
            waitpid(child, nullptr, 0);
            close(master);
        } else {
            const ChildOutput child = runInChild([&]() -> int { showPageInChild(c); });
            ASSERT_EQ(child.status, 0);
            out = child.out;
        }
        const std::string expected = renderTextPage(page, 23, 0, c.placed, c.colours);
        // Placed rows hold no newline, so the line ending change matters just for the dumb
        // terminal.
        EXPECT_EQ(out, c.terminal && !c.placed ? withCrLf(expected) : expected);
        // The expected text comes from the same renderer as the output, so these two checks look
        // for the sequences directly. Attribute 0x1F is that of the page's first cell.
        EXPECT_EQ(out.find(sgrForAttribute(0x1F)) != std::string::npos, c.colours);
        EXPECT_EQ(out.find("\x1b") != std::string::npos, c.placed || c.colours);
    }
}

} // namespace
