#pragma once
// The setup dialog's screen, laid out once for every front end: 80x25 text-mode cells of code
// page 437 characters and VGA attributes, as the kit put it in text memory.
#include <array>
#include <cstdint>

#include "pc/adapter.h"
#include "sound/setup_dialog.h"

inline constexpr std::uint8_t kSetupScreenAttribute = 0x1F; // bright white on blue

struct SetupScreen {
    std::array<std::uint8_t, kTextMemoryBytes> cells{}; // (character, attribute) a cell
    bool cursorShown = false; // in an entry field, at the end of what was typed
    int cursorRow = 0;
    int cursorColumn = 0;
    // Where the field's typed characters start; -1 in a list. A typed Latin-1 character code
    // page 437 lacks is a "?" in the cells, so a front end that can show it finds it here.
    int fieldRow = -1;
    int fieldColumn = -1;
};

// The dialog's state as the screen shows it: the heading and hint bars, the question's framed
// box with its shadow, and in it the list's visible entries with the selection and the scroll
// marks, or the entry field.
void setupLayOut(const SetupDialog& dialog, SetupScreen* screen);
