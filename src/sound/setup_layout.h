#pragma once
// The setup dialog's screen, laid out once for every front end: 80x25 text-mode cells of code
// page 437 characters and VGA attributes, as the kit put it in text memory.
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/adapter.h"
#include "sound/setup_dialog.h"

inline constexpr std::uint8_t kSetupScreenAttribute = 0x1F; // bright white on blue

// Code page 437's single-line box and its arrows, which the frame is drawn with.
inline constexpr std::uint8_t kBoxTopLeft = 0xDA;
inline constexpr std::uint8_t kBoxTopRight = 0xBF;
inline constexpr std::uint8_t kBoxBottomLeft = 0xC0;
inline constexpr std::uint8_t kBoxBottomRight = 0xD9;
inline constexpr std::uint8_t kBoxHorizontal = 0xC4;
inline constexpr std::uint8_t kBoxVertical = 0xB3;
inline constexpr std::uint8_t kArrowUp = 0x18;
inline constexpr std::uint8_t kArrowDown = 0x19;

struct SetupScreen {
    std::array<std::uint8_t, kTextMemoryBytes> cells{}; // (character, attribute) a cell
    bool cursorShown = false; // in an entry field, at the end of what was typed
    int cursorRow = 0;
    int cursorColumn = 0;
    // Where the field's typed characters start; -1 in a list. A typed Latin-1 character code
    // page 437 lacks is a "?" in the cells, so a front end that can show it finds it here.
    int fieldRow = -1;
    int fieldColumn = -1;

    std::uint8_t character(int row, int column) const { return cells[offset(row, column)]; }
    std::uint8_t attribute(int row, int column) const { return cells[offset(row, column) + 1]; }
    // Where a cell's character is in cells; its attribute follows.
    static std::size_t offset(int row, int column) {
        return (static_cast<std::size_t>(row) * kTextColumns + static_cast<std::size_t>(column)) *
               2;
    }
};

// The dialog's state as the screen shows it: the heading and hint bars, the question's framed
// box with its shadow, and in it the list's visible entries with the selection and the scroll
// marks, or the entry field.
void setupLayOut(const SetupDialog& dialog, SetupScreen* screen);
