// The setup dialog as the window draws it in text-mode cells: the bars, the framed question
// with its shadow, the selection, the scroll marks and the entry field with the cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/sdl/text/setup_window.h"

namespace {

// The cells lie row after row, two bytes each: the character code, then its attribute. With 80
// columns, row 24, column 79 is cell 1999, so its character is at byte 3998 and its attribute at
// 3999.
std::uint8_t characterAt(const TextConsole& console, int row, int column) {
    return console.cells[static_cast<std::size_t>(row * kTextColumns + column) * 2];
}
// In the attribute the high four bits are the background and the low four the foreground: 0x1F is
// bright white on blue, 0x30 black on cyan.
std::uint8_t attributeAt(const TextConsole& console, int row, int column) {
    return console.cells[static_cast<std::size_t>(row * kTextColumns + column) * 2 + 1];
}
// The bytes come back as raw code page 437 codes, so an expected string needs those codes for
// anything beyond ASCII. A length that passes the last column carries on into the next row.
std::string textAt(const TextConsole& console, int row, int column, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>(characterAt(console, row, column + static_cast<int>(i)));
    }
    return text;
}
// An odd remainder goes to the right: 17 characters start at column 31 and leave 32 blanks after
// them. The text must not exceed 80 characters, or the unsigned subtraction wraps and replace
// throws.
std::string centred(const char* text) {
    std::string row(80, ' ');
    row.replace((80 - std::strlen(text)) / 2, std::strlen(text), text);
    return row;
}

// Leaves inField at its default, which the list tests depend on. Neither count nor top is checked
// here, so callers must pass values that fit the list.
SetupDialog listDialog(int count, int selected, int top) {
    SetupDialog dialog;
    dialog.title = "Select Sound Card";
    dialog.list.count = count;
    for (int i = 0; i < count; ++i) {
        std::snprintf(dialog.list.entries[i], kSetupEntryTextSize, "Entry %d", i);
    }
    dialog.list.selected = selected;
    dialog.list.top = top;
    return dialog;
}

TEST(SetupWindow, DrawsTheBarsAndTheFramedListWithItsShadow) {
    TextConsole console;
    setupDrawCells(listDialog(3, 1, 0), console);
    EXPECT_EQ(textAt(console, 0, 0, 80), centred(kSetupHeading));
    EXPECT_EQ(textAt(console, 24, 0, 80), centred(kSetupHint));
    for (int column : {0, 40, 79}) {
        EXPECT_EQ(attributeAt(console, 0, column), 0x30) << "heading bar, column " << column;
        EXPECT_EQ(attributeAt(console, 24, column), 0x30) << "hint bar, column " << column;
        EXPECT_EQ(attributeAt(console, 2, column), 0x1F) << "blue screen, column " << column;
    }
    // The title is the widest line: 19 + 4 columns, 3 entries + 2 rows, in the middle.
    const int y = 10, x = 28, width = 23, height = 5;
    // The place follows from the size, rounded down: (80 - 23) / 2 = 28 and (25 - 5) / 2 = 10. The
    // right edge is then column 50 and the bottom edge row 14.
    EXPECT_EQ(characterAt(console, y, x), 0xDA);
    EXPECT_EQ(characterAt(console, y, x + width - 1), 0xBF);
    EXPECT_EQ(characterAt(console, y + height - 1, x), 0xC0);
    EXPECT_EQ(characterAt(console, y + height - 1, x + width - 1), 0xD9);
    EXPECT_EQ(characterAt(console, y + 2, x), 0xB3);
    EXPECT_EQ(characterAt(console, y + height - 1, x + 1), 0xC4);
    EXPECT_EQ(textAt(console, y, x + 2, 19), " Select Sound Card ");
    EXPECT_EQ(attributeAt(console, y, x + 2), 0x1E) << "the frame and title in yellow";
    EXPECT_EQ(textAt(console, y + 1, x + 3, 7), "Entry 0");
    EXPECT_EQ(attributeAt(console, y + 1, x + 3), 0x1F);
    EXPECT_EQ(textAt(console, y + 2, x + 3, 7), "Entry 1");
    // Columns 29 to 49: the selection fills the whole inside of the frame, not just the text, and
    // leaves both sides of the frame alone.
    for (int column = x + 1; column < x + width - 1; ++column) {
        EXPECT_EQ(attributeAt(console, y + 2, column), 0x70) << "selection, column " << column;
    }
    // The shadow: two columns right, one row below, over the blue screen.
    for (int row = y + 1; row <= y + height; ++row) {
        // Rows 11 to 15 at columns 51 and 52, so the corner below the frame is covered too.
        EXPECT_EQ(attributeAt(console, row, x + width), 0x08) << "row " << row;
        EXPECT_EQ(attributeAt(console, row, x + width + 1), 0x08) << "row " << row;
    }
    EXPECT_EQ(attributeAt(console, y + height, x + 1), 0x1F) << "the shadow starts 2 columns in";
    EXPECT_EQ(attributeAt(console, y + height, x + 2), 0x08);
    EXPECT_EQ(attributeAt(console, y, x + width), 0x1F) << "nothing beside the top row";
    EXPECT_FALSE(console.cursorShown) << "a list shows no cursor";
}

struct ScrollCase {
    const char* name;
    int top;
    bool upMark;
    bool downMark;
};

TEST(SetupWindow, MarksTheEntriesAboveAndBelowTheWindow) {
    const ScrollCase cases[] = {
        {"at the top", 0, false, true},
        {"scrolled one", 1, true, true},
        {"at the end", 2, true, false},
    };
    for (const ScrollCase& scroll : cases) {
        SCOPED_TRACE(scroll.name);
        TextConsole console;
        // The top entry is also the selected one, which keeps the selection inside the window.
        // With 16 entries and 14 rows, top runs from 0 to 2.
        setupDrawCells(listDialog(16, scroll.top, scroll.top), console);
        // 14 rows and the frame, 23 columns from column 28; the marks one in from the right.
        const int y = 4, height = 16, markColumn = 28 + 23 - 2;
        // Where there is nothing more to scroll to, the frame's own horizontal line (0xC4) must
        // remain in the mark's place.
        EXPECT_EQ(characterAt(console, y, markColumn), scroll.upMark ? 0x18 : 0xC4);
        EXPECT_EQ(characterAt(console, y + height - 1, markColumn), scroll.downMark ? 0x19 : 0xC4);
        EXPECT_EQ(textAt(console, y + 1, 31, 7), "Entry " + std::to_string(scroll.top));
    }
}

TEST(SetupWindow, DrawsTheEntryFieldWithTheCursorAtItsEnd) {
    SetupDialog dialog;
    dialog.inField = true;
    dialog.title = "Enter Mixing Rate (in DECIMAL)";
    dialog.field.maxLength = 5;
    dialog.field.length = 4;
    // The literal is split because a hex escape takes every hex digit that follows, so the 1 would
    // join \xE9. Exactly four bytes are copied, without a terminator; length says where the text
    // ends.
    std::memcpy(dialog.field.text,
                "44\xE9"
                "1",
                4); // é typed: Latin-1, as on the terminal
    TextConsole console;
    setupDrawCells(dialog, console);
    // 30 + 6 columns wide, 3 rows, in the middle; the field 6 columns in its middle.
    const int y = 11, x = 22, fieldX = 37;
    EXPECT_EQ(characterAt(console, y, x), 0xDA);
    EXPECT_EQ(characterAt(console, y + 2, x + 35), 0xD9);
    // Four characters in a field of six cells leave two blanks.
    EXPECT_EQ(textAt(console, y + 1, fieldX, 6), "44\x82"
                                                 "1  ")
        << "é drawn as code page 437's é";
    for (int column = fieldX; column < fieldX + 6; ++column) {
        EXPECT_EQ(attributeAt(console, y + 1, column), 0x30) << "field, column " << column;
    }
    EXPECT_EQ(attributeAt(console, y + 1, fieldX - 1), 0x1F);
    EXPECT_EQ(attributeAt(console, y + 1, fieldX + 6), 0x1F);
    EXPECT_TRUE(console.cursorShown);
    // One cell past the last character: row 12, column 41. The field is one cell wider than
    // maxLength, so five characters would still leave the cursor column 42.
    EXPECT_EQ(console.cursorRow, y + 1);
    EXPECT_EQ(console.cursorColumn, fieldX + 4);
}

// Each typed Latin-1 byte as the code page 437 code that draws it, "?" where none does.
TEST(SetupWindow, DrawsTypedBytesAsTheCodePagesCharacters) {
    const struct {
        unsigned char typed;
        std::uint8_t code;
    } cases[] = {
        {'7', '7'},   {'~', '~'},   {0xE9, 0x82}, {0xA0, 0xFF}, {0xFF, 0x98},
        {0xB0, 0xF8}, {0xDF, 0xE1}, {0xC0, '?'},  {0x80, '?'},  {0xA4, '?'},
    };
    for (const auto& c : cases) {
        // The cast makes the trace print a number instead of a raw character.
        SCOPED_TRACE(int(c.typed));
        SetupDialog dialog;
        dialog.inField = true;
        dialog.title = "Enter Mixing Rate (in DECIMAL)";
        dialog.field.maxLength = 5;
        dialog.field.length = 1;
        dialog.field.text[0] = c.typed;
        TextConsole console;
        setupDrawCells(dialog, console);
        // The title and maxLength match the previous test, so the field's first cell is again row
        // 12, column 37.
        EXPECT_EQ(characterAt(console, 12, 37), c.code);
    }
}
} // namespace
