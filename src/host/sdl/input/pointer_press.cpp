#include "host/sdl/input/pointer_press.h"

std::optional<PointerPress> pointerPressOf(const SDL_Event& event) {
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        const SDL_MouseButtonEvent& button = event.button;
        if (button.button != SDL_BUTTON_LEFT || button.which == SDL_TOUCH_MOUSEID) {
            return std::nullopt; // SDL_TOUCH_MOUSEID: made from a touch, which counts as itself
        }
        return PointerPress{false, static_cast<float>(button.x), static_cast<float>(button.y)};
    }
    if (event.type == SDL_FINGERDOWN) {
        const SDL_TouchFingerEvent& finger = event.tfinger;
        if (finger.touchId == SDL_MOUSE_TOUCHID) {
            return std::nullopt; // made from a click, which counts as itself
        }
        return PointerPress{true, finger.x, finger.y};
    }
    return std::nullopt;
}
