#pragma once
// The typewriter strip: Waiting, Typing and Erasing, one step per main-loop pass.
#include <cstdint>

enum class ScrollState : std::uint16_t { Waiting, Typing, Erasing };

struct ScrollMachine {
    ScrollState state = ScrollState::Waiting;
    std::uint16_t waitCount = 0; // not reset when typing starts
    std::uint16_t lineIndex = 0;
    std::uint16_t charIndex = 0;
    std::uint16_t cursorX = 30; // where the next glyph goes; also the erase run's length
    std::uint16_t eraseRow = 0;
};
extern ScrollMachine scroll;

// Advances the machine by one step; called once per main-loop pass.
void scrollStep();
