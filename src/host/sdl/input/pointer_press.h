#pragma once
// A press of the pointer on the window: a left click, or a finger touching it. SDL makes a mouse
// event of every touch and, when asked, a touch of every click; each press counts once.
#include <SDL.h>

#include <optional>

struct PointerPress {
    bool touch = false; // x and y fractions 0 to 1 of the window, else its coordinates
    float x = 0;
    float y = 0;
};

// The press an event is, or nothing: not a press, another button, or a copy SDL made of one.
std::optional<PointerPress> pointerPressOf(const SDL_Event& event);
