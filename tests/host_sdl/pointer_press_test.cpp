// Which SDL events are a press on the window: a left click or a finger down, each once, though
// SDL makes a mouse event of a touch (and, asked to, a touch of a click).
#include "host/sdl/input/pointer_press.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// SDL_Event is a union, so only the member that belongs to the type is filled in, over zeroed
// memory. The position is in window pixels.
SDL_Event mouseButton(Uint32 type, Uint8 button, Uint32 which) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.which = which;
    event.button.x = 68;
    event.button.y = 526;
    return event;
}

// SDL gives a finger's position as a fraction of the window, not in pixels. Quarters are exact in
// a float, so the test can compare them with plain equality.
SDL_Event finger(Uint32 type, SDL_TouchID touch) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = touch;
    event.tfinger.x = 0.25f;
    event.tfinger.y = 0.75f;
    return event;
}

// Any id will do that isn't SDL_MOUSE_TOUCHID, which marks touches SDL makes from the mouse.
constexpr SDL_TouchID kTouchScreen = 3;

struct PressCase {
    const char* name;
    SDL_Event event;
    // Empty when the event must not count as a press.
    std::optional<PointerPress> press;
};

TEST(PointerPress, ALeftClickOrAFingerDownCountsOnce) {
    const PressCase cases[] = {
        {"a left click", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0),
         PointerPress{false, 68, 526}},
        {"its release", mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0), std::nullopt},
        {"a right click", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0), std::nullopt},
        {"a middle click", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 0), std::nullopt},
        {"the click SDL makes of a touch",
         mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), std::nullopt},
        {"a finger down", finger(SDL_FINGERDOWN, kTouchScreen), PointerPress{true, 0.25f, 0.75f}},
        {"a finger moving", finger(SDL_FINGERMOTION, kTouchScreen), std::nullopt},
        {"a finger up", finger(SDL_FINGERUP, kTouchScreen), std::nullopt},
        {"the touch SDL makes of a click", finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID), std::nullopt},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PointerPress> press = pointerPressOf(c.event);
        // Both sides must agree before either is dereferenced: past this line, a press found means
        // one was expected too. A mismatch ends the test, leaving later rows unchecked.
        ASSERT_EQ(press.has_value(), c.press.has_value());
        if (press) {
            EXPECT_EQ(press->touch, c.press->touch);
            EXPECT_EQ(press->x, c.press->x);
            EXPECT_EQ(press->y, c.press->y);
        }
    }
}

} // namespace
