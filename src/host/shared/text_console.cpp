/*
 * Types characters into an array of two-byte cells the way a terminal would, moving a cursor kept
 * in the console itself. Writing goes through textConsolePut, the one place that checks bounds,
 * while lineEnd alone moves the cursor down and scrolls at the last row. Between characters the
 * cursor therefore stays on a real cell, provided it started on one.
 */
#include "host/shared/text_console.h"

#include <algorithm>

namespace {

constexpr int kCellBytes = 2;
constexpr int kRowBytes = kTextColumns * kCellBytes;
constexpr int kTabColumns = 8;

void blankRow(TextConsole& console, int row) {
    for (int column = 0; column < kTextColumns; ++column) {
        textConsolePut(console, row, column, ' ', kConsoleAttribute);
    }
}

void scrollUp(TextConsole& console) {
    // The ranges overlap, which std::copy allows here because the destination begins before the
    // source.
    std::copy(console.cells.begin() + kRowBytes, console.cells.end(), console.cells.begin());
    blankRow(console, kTextRows - 1);
}

void lineEnd(TextConsole& console) {
    console.cursorColumn = 0;
    if (console.cursorRow == kTextRows - 1) {
        scrollUp(console);
    } else {
        ++console.cursorRow;
    }
}

} // namespace

void textConsolePut(TextConsole& console, int row, int column, std::uint8_t character,
                    std::uint8_t attribute) {
    if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) {
        return;
    }
    // Row 1, column 2 lands at 1 * 160 + 2 * 2 = 164, with the attribute at 165.
    const std::size_t at =
        static_cast<std::size_t>(row) * kRowBytes + static_cast<std::size_t>(column) * kCellBytes;
    console.cells[at] = character;
    console.cells[at + 1] = attribute;
}

void textConsoleClear(TextConsole& console) {
    for (int row = 0; row < kTextRows; ++row) {
        blankRow(console, row);
    }
    console.cursorRow = 0;
    console.cursorColumn = 0;
}

void textConsoleWrite(TextConsole& console, const char* text) {
    for (const char* at = text; *at != '\0'; ++at) {
        const auto character = static_cast<std::uint8_t>(*at);
        switch (character) {
        case '\n':
            lineEnd(console);
            break;
        case '\r':
            console.cursorColumn = 0;
            break;
        case '\b':
            console.cursorColumn = std::max(0, console.cursorColumn - 1);
            break;
        case '\t':
            // Column 5 goes to 8 and column 8 to 16; from 72 on the result is 80, past the row, so
            // the line ends. Cells passed over keep what they held.
            console.cursorColumn = (console.cursorColumn / kTabColumns + 1) * kTabColumns;
            if (console.cursorColumn >= kTextColumns) {
                lineEnd(console);
            }
            break;
        case '\a':
            break;
        default:
            textConsolePut(console, console.cursorRow, console.cursorColumn, character,
                           kConsoleAttribute);
            // Wraps as soon as the last column is filled, so a newline right after 80 characters
            // leaves an empty row.
            if (++console.cursorColumn == kTextColumns) {
                lineEnd(console);
            }
            break;
        }
    }
}

bool textConsoleHoldsAnything(const TextConsole& console) {
    for (std::size_t at = 0; at < console.cells.size(); at += kCellBytes) {
        if (console.cells[at] != ' ' || console.cells[at + 1] != kConsoleAttribute) {
            return true;
        }
    }
    return false;
}
