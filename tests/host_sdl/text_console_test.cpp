// The window's console: text typed at the cursor as DOS typed it, with line ends, control
// characters and the scroll past the last row.
#include <gtest/gtest.h>

#include <string>

#include "host/shared/text_console.h"

namespace {

// Each cell is two bytes, the character and then its attribute, so the cell index is doubled to
// pick out characters. Trailing blanks are cut, which makes an untouched row and a row of typed
// spaces both read as "".
std::string rowOf(const TextConsole& console, int row) {
    std::string text;
    for (int column = 0; column < kTextColumns; ++column) {
        text += static_cast<char>(
            console.cells[static_cast<std::size_t>(row * kTextColumns + column) * 2]);
    }
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

struct Typed {
    const char* name;
    std::string text;
    std::vector<std::string> rows; // the first rows after it, trailing blanks dropped
    int cursorRow;
    int cursorColumn;
};

TEST(TextConsole, TypesTextAtTheCursor) {
    const std::string eighty(80, 'x');
    // In the Backspace case the first two stay at column 0, "ab" moves to column 2, the third goes
    // back to 1 and Z replaces the b, leaving the cursor at 2. The Tab goes from column 1 to 8, so
    // b lands there and the cursor ends at 9.
    const Typed cases[] = {
        {"a message and its line end",
         "Cannot load graphics\nFatal Error",
         {"Cannot load graphics", "Fatal Error"},
         1,
         11},
        {"CR goes back to the start of the line", "abc\rX", {"Xbc"}, 0, 1},
        {"Backspace moves back, not past the start", "\b\bab\bZ", {"aZ"}, 0, 2},
        {"Tab to the next multiple of eight", "a\tb", {"a       b"}, 0, 9},
        {"BEL draws nothing", "a\ab", {"ab"}, 0, 2},
        {"a full line wraps to the next", eighty + "y", {eighty, "y"}, 1, 1},
        {"code page 437 bytes are characters", "\xC9\xCD\xBB", {"\xC9\xCD\xBB"}, 0, 3},
    };
    for (const Typed& typed : cases) {
        SCOPED_TRACE(typed.name);
        TextConsole console;
        textConsoleClear(console);
        textConsoleWrite(console, typed.text.c_str());
        for (std::size_t row = 0; row < typed.rows.size(); ++row) {
            EXPECT_EQ(rowOf(console, int(row)), typed.rows[row]) << "row " << row;
        }
        // The row after the expected ones must be empty, which catches text that wrapped or moved
        // down too far.
        EXPECT_EQ(rowOf(console, int(typed.rows.size())), "");
        EXPECT_EQ(console.cursorRow, typed.cursorRow);
        EXPECT_EQ(console.cursorColumn, typed.cursorColumn);
        // Byte 1 is the attribute of cell (0, 0), which holds a typed character in each of these
        // cases.
        EXPECT_EQ(console.cells[1], kConsoleAttribute);
    }
}

TEST(TextConsole, ScrollsUpPastTheLastRow) {
    TextConsole console;
    textConsoleClear(console);
    for (int line = 0; line < kTextRows; ++line) {
        textConsoleWrite(console, ("line " + std::to_string(line) + "\n").c_str());
    }
    EXPECT_EQ(rowOf(console, 0), "line 1") << "line 0 scrolled off";
    EXPECT_EQ(rowOf(console, kTextRows - 2), "line 24");
    EXPECT_EQ(rowOf(console, kTextRows - 1), "");
    EXPECT_EQ(console.cursorRow, kTextRows - 1);
    EXPECT_EQ(console.cursorColumn, 0);
}

TEST(TextConsole, KnowsWhetherItHoldsAnything) {
    TextConsole console;
    textConsoleClear(console);
    EXPECT_FALSE(textConsoleHoldsAnything(console));
    textConsoleWrite(console, " \n ");
    EXPECT_FALSE(textConsoleHoldsAnything(console)) << "blanks hold nothing";
    // Only the attribute differs from a cleared cell here, so the check has to look at both bytes
    // of a cell, up to the last one.
    textConsolePut(console, 24, 79, ' ', 0x10);
    EXPECT_TRUE(textConsoleHoldsAnything(console)) << "a blue blank in the last cell";
    // Unchecked, these positions would be cells 2000 and -1, just beyond either end of the page.
    textConsolePut(console, 25, 0, 'x', 0x07); // outside: nothing written
    textConsolePut(console, 0, -1, 'x', 0x07);
    textConsoleClear(console);
    EXPECT_FALSE(textConsoleHoldsAnything(console));
}

} // namespace
