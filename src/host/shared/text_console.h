#pragma once
// The console as a window or a page shows it when there is no terminal: an 80x25 screen of
// text-mode cells that the console's output is typed onto as DOS typed it, the setup dialog drawn
// over it, and the text page put on it at exit.
#include <array>
#include <cstdint>

#include "pc/adapter.h"

constexpr std::uint8_t kConsoleAttribute = 0x07; // light grey on black, as DOS types

struct TextConsole {
    std::array<std::uint8_t, kTextMemoryBytes> cells{}; // (character, attribute) a cell
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorShown = true;
};

// Blank cells in kConsoleAttribute, the cursor at the top left.
void textConsoleClear(TextConsole& console);
// Types text at the cursor: a line end goes to the start of the next line (as DOS turns "\n"
// into CR LF), CR to the start of the line, Backspace one column back, Tab to the next multiple
// of 8, BEL nothing; past the last row the screen scrolls up a line.
void textConsoleWrite(TextConsole& console, const char* text);
// Whether any cell differs from a blank in kConsoleAttribute.
bool textConsoleHoldsAnything(const TextConsole& console);
// Puts one character with an attribute at (row, column); outside the screen, nothing.
void textConsolePut(TextConsole& console, int row, int column, std::uint8_t character,
                    std::uint8_t attribute);
