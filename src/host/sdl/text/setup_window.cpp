#include "host/sdl/text/setup_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/sdl/text/text_window.h"
#include "host/sdl/video/window.h"
#include "host/shared/text_font.h"

namespace {

// The dialog's colours as text-mode attributes (background in the high four bits).
constexpr std::uint8_t kScreenAttribute = 0x1F;    // bright white on blue
constexpr std::uint8_t kBarAttribute = 0x30;       // black on cyan: heading and hint
constexpr std::uint8_t kFrameAttribute = 0x1E;     // yellow on blue
constexpr std::uint8_t kSelectionAttribute = 0x70; // black on light grey
constexpr std::uint8_t kFieldAttribute = 0x30;     // black on cyan
constexpr std::uint8_t kShadowAttribute = 0x08;    // dark grey on black, over what lies below

// Code page 437's single-line box and its arrows.
constexpr std::uint8_t kTopLeft = 0xDA;
constexpr std::uint8_t kTopRight = 0xBF;
constexpr std::uint8_t kBottomLeft = 0xC0;
constexpr std::uint8_t kBottomRight = 0xD9;
constexpr std::uint8_t kHorizontal = 0xC4;
constexpr std::uint8_t kVertical = 0xB3;
constexpr std::uint8_t kArrowUp = 0x18;
constexpr std::uint8_t kArrowDown = 0x19;

constexpr int kWaitMs = 60 * 60 * 1000; // keys come when they come; a close ends the wait
constexpr std::uint8_t kFirstTypedCharacter = 32;

void fillRow(TextConsole& console, int row, int column, int width, std::uint8_t attribute) {
    for (int i = 0; i < width; ++i) {
        textConsolePut(console, row, column + i, ' ', attribute);
    }
}

void putText(TextConsole& console, int row, int column, const char* text, std::uint8_t attribute) {
    for (int i = 0; text[i] != '\0'; ++i) {
        textConsolePut(console, row, column + i, static_cast<std::uint8_t>(text[i]), attribute);
    }
}

void putCentred(TextConsole& console, int row, int column, int width, const char* text,
                std::uint8_t attribute) {
    const int length = static_cast<int>(std::strlen(text));
    putText(console, row, column + std::max(0, (width - length) / 2), text, attribute);
}

// The shadow darkens what lies under it, as a text-mode shadow does: the characters stay.
void shade(TextConsole& console, int row, int column) {
    if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) {
        return;
    }
    console.cells[std::size_t(row) * kTextColumns * 2 + std::size_t(column) * 2 + 1] =
        kShadowAttribute;
}

void drawFrame(TextConsole& console, int y, int x, int height, int width, const char* title) {
    for (int row = 0; row < height; ++row) {
        fillRow(console, y + row, x, width, kScreenAttribute);
    }
    for (int i = 1; i < width - 1; ++i) {
        textConsolePut(console, y, x + i, kHorizontal, kFrameAttribute);
        textConsolePut(console, y + height - 1, x + i, kHorizontal, kFrameAttribute);
    }
    for (int i = 1; i < height - 1; ++i) {
        textConsolePut(console, y + i, x, kVertical, kFrameAttribute);
        textConsolePut(console, y + i, x + width - 1, kVertical, kFrameAttribute);
    }
    textConsolePut(console, y, x, kTopLeft, kFrameAttribute);
    textConsolePut(console, y, x + width - 1, kTopRight, kFrameAttribute);
    textConsolePut(console, y + height - 1, x, kBottomLeft, kFrameAttribute);
    textConsolePut(console, y + height - 1, x + width - 1, kBottomRight, kFrameAttribute);
    const std::string caption = std::string(" ") + title + " ";
    putCentred(console, y, x, width, caption.c_str(), kFrameAttribute);
    // The shadow, two columns right and one row below.
    for (int row = 1; row <= height; ++row) {
        shade(console, y + row, x + width);
        shade(console, y + row, x + width + 1);
    }
    for (int column = 2; column < width; ++column) {
        shade(console, y + height, x + column);
    }
}

void drawList(const SetupDialog& dialog, TextConsole& console) {
    const SetupList& list = dialog.list;
    int longest = static_cast<int>(std::strlen(dialog.title)) + 2;
    for (int i = 0; i < list.count; ++i) {
        longest = std::max(longest, static_cast<int>(std::strlen(list.entries[i])) + 4);
    }
    const int rows = std::min(list.count, kSetupVisibleEntries);
    const int width = longest + 4;
    const int height = rows + 2;
    const int y = (kTextRows - height) / 2;
    const int x = (kTextColumns - width) / 2;
    drawFrame(console, y, x, height, width, dialog.title);
    for (int row = 0; row < rows; ++row) {
        const int index = list.top + row;
        const std::uint8_t attribute =
            index == list.selected ? kSelectionAttribute : kScreenAttribute;
        fillRow(console, y + 1 + row, x + 1, width - 2, attribute);
        putText(console, y + 1 + row, x + 3, list.entries[index], attribute);
    }
    if (list.top > 0) {
        textConsolePut(console, y, x + width - 2, kArrowUp, kFrameAttribute);
    }
    if (list.top + rows < list.count) {
        textConsolePut(console, y + height - 1, x + width - 2, kArrowDown, kFrameAttribute);
    }
    console.cursorShown = false;
}

// A typed byte is a Latin-1 character, as on the terminal; it shows as the code page 437 code
// that draws the same character, or "?" where the code page has none.
std::uint8_t cp437CodeOf(unsigned char latin1) {
    for (int code = kFirstTypedCharacter; code < 256; ++code) {
        if (cp437Character(std::uint8_t(code)) == char32_t(latin1)) {
            return std::uint8_t(code);
        }
    }
    return '?';
}

void drawField(const SetupDialog& dialog, TextConsole& console) {
    const SetupField& field = dialog.field;
    const int width =
        std::max(static_cast<int>(std::strlen(dialog.title)) + 6, field.maxLength + 8);
    const int height = 3;
    const int y = (kTextRows - height) / 2;
    const int x = (kTextColumns - width) / 2;
    drawFrame(console, y, x, height, width, dialog.title);
    const int fieldX = x + (width - (field.maxLength + 1)) / 2;
    fillRow(console, y + 1, fieldX, field.maxLength + 1, kFieldAttribute);
    for (int i = 0; i < field.length; ++i) {
        textConsolePut(console, y + 1, fieldX + i, cp437CodeOf(field.text[i]), kFieldAttribute);
    }
    console.cursorRow = y + 1;
    console.cursorColumn = fieldX + field.length;
    console.cursorShown = true;
}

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
            character = char32_t(*at & 0x1F) << 6 | (at[1] & 0x3F);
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
    for (int row = 0; row < kTextRows; ++row) {
        fillRow(console, row, 0, kTextColumns, kScreenAttribute);
    }
    fillRow(console, 0, 0, kTextColumns, kBarAttribute);
    putCentred(console, 0, 0, kTextColumns, kSetupHeading, kBarAttribute);
    fillRow(console, kTextRows - 1, 0, kTextColumns, kBarAttribute);
    putCentred(console, kTextRows - 1, 0, kTextColumns, kSetupHint, kBarAttribute);
    if (dialog.inField) {
        drawField(dialog, console);
    } else {
        drawList(dialog, console);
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
