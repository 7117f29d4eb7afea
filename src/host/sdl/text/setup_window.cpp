#include "host/sdl/text/setup_window.h"

#include "host/sdl/text/text_window.h"
#include "host/sdl/video/window.h"
#include "sound/setup_layout.h"

namespace {

constexpr int kWaitMs = 60 * 60 * 1000; // keys come when they come; a close ends the wait
constexpr std::uint8_t kFirstTypedCharacter = 32;

// The dialog's keys among the window's: the arrows, Enter (either), Esc and Backspace.
bool dialogKey(const SDL_KeyboardEvent& key, SetupKey* out) {
    switch (key.keysym.scancode) {
    case SDL_SCANCODE_UP:
        *out = {SetupKeyKind::Up, 0};
        return true;
    case SDL_SCANCODE_DOWN:
        *out = {SetupKeyKind::Down, 0};
        return true;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        *out = {SetupKeyKind::Enter, 0};
        return true;
    case SDL_SCANCODE_ESCAPE:
        *out = {SetupKeyKind::Escape, 0};
        return true;
    case SDL_SCANCODE_BACKSPACE:
        *out = {SetupKeyKind::Backspace, 0};
        return true;
    default:
        return false;
    }
}

// Typed text (UTF-8): each character from 32 to 255 is a typed key, as on the terminal.
void typeText(SetupDialog* dialog, const char* text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    while (*at != '\0' && dialog->status == SetupStatus::Asking) {
        char32_t character = *at;
        int length = 1;
        if ((*at & 0xE0) == 0xC0 && (at[1] & 0xC0) == 0x80) {
            character = static_cast<char32_t>(*at & 0x1F) << 6 | (at[1] & 0x3F);
            length = 2;
        } else if (*at >= 0x80) {
            while ((at[length] & 0xC0) == 0x80) {
                ++length; // a character beyond Latin-1: not a key the dialog takes
            }
            character = 0;
        }
        at += length;
        if (character >= kFirstTypedCharacter && character <= 255) {
            setupDialogKey(
                dialog, SetupKey{SetupKeyKind::Character, static_cast<unsigned char>(character)});
        }
    }
}

} // namespace

void setupDrawCells(const SetupDialog& dialog, TextConsole& console) {
    SetupScreen screen;
    setupLayOut(dialog, &screen);
    console.cells = screen.cells;
    console.cursorShown = screen.cursorShown;
    if (screen.cursorShown) {
        console.cursorRow = screen.cursorRow;
        console.cursorColumn = screen.cursorColumn;
    }
}

bool setupRunInWindow(SetupDialog* dialog) {
    TextConsole& console = textWindowConsole();
    const TextConsole before = console;
    setupDrawCells(*dialog, console);
    if (!textWindowShow()) {
        console = before;
        return false;
    }
    // The field's characters come as typed text, which SDL delivers on the desktop from the
    // start of its video; it stays on (turning it off and on again talks to the input method).
    if (SDL_IsTextInputActive() == SDL_FALSE) {
        SDL_StartTextInput();
    }
    while (dialog->status == SetupStatus::Asking) {
        SDL_Event event;
        switch (textWindowWait(event, kWaitMs)) {
        case TextWindowInput::Closed:
            setupDialogCancel(dialog); // a close answers like Esc in a list
            break;
        case TextWindowInput::Key: {
            SetupKey key;
            if (dialogKey(event.key, &key)) {
                setupDialogKey(dialog, key);
            }
            break;
        }
        case TextWindowInput::Text:
            typeText(dialog, event.text.text);
            break;
        case TextWindowInput::None:
            break;
        }
        setupDrawCells(*dialog, console);
    }
    console.cursorShown = true;
    if (!textWindowIsConsole()) {
        windowHide(); // the console is the terminal: what follows the dialog is shown there
    }
    return true;
}
