// The setup screen: a blue screen between two cyan bars, the question in a yellow single-line
// frame in its middle, with a shadow two columns right and one row below.
#include "sound/setup_layout.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pc/text_page.h"

namespace {

// The screen's colours as text-mode attributes (background in the high four bits).
constexpr std::uint8_t kBarAttribute = 0x30;       // black on cyan: heading and hint
constexpr std::uint8_t kFrameAttribute = 0x1E;     // yellow on blue
constexpr std::uint8_t kSelectionAttribute = 0x70; // black on light grey
constexpr std::uint8_t kFieldAttribute = 0x30;     // black on cyan
constexpr std::uint8_t kShadowAttribute = 0x08;    // dark grey on black, over what lies below

// cp437Of starts its search at this code, so it never returns codes 0 to 31, which code page 437
// draws as symbols.
constexpr int kFirstTypedCharacter = 32;
constexpr unsigned char kFirstLatin1Upper = 0x80; // Latin-1's own half, two bytes in UTF-8

bool onScreen(int row, int column) {
    return row >= 0 && row < kTextRows && column >= 0 && column < kTextColumns;
}

// Characters reach the cells only through here, and a position outside the page is dropped. That
// clips a box too large for the page instead of writing past the end of cells. Row 1, column 0 is
// cell 80, so its character goes to byte 160 and its attribute to byte 161.
void put(SetupScreen& screen, int row, int column, std::uint8_t character, std::uint8_t attribute) {
    if (!onScreen(row, column)) {
        return;
    }
    screen.cells[SetupScreen::offset(row, column)] = character;
    screen.cells[SetupScreen::offset(row, column) + 1] = attribute;
}

void fillRow(SetupScreen& screen, int row, int column, int width, std::uint8_t attribute) {
    for (int i = 0; i < width; ++i) {
        put(screen, row, column + i, ' ', attribute);
    }
}

// Bytes go in as code page 437 codes, untranslated, and nothing wraps: what runs past the last
// column is lost in put.
void putText(SetupScreen& screen, int row, int column, const char* text, std::uint8_t attribute) {
    for (int i = 0; text[i] != '\0'; ++i) {
        put(screen, row, column + i, static_cast<std::uint8_t>(text[i]), attribute);
    }
}

// An odd spare column ends up on the right: 13 characters in 80 columns start at column 33, with
// 34 free after them. Text longer than width starts at column itself and may run past the width.
void putCentred(SetupScreen& screen, int row, int column, int width, const char* text,
                std::uint8_t attribute) {
    const int length = static_cast<int>(std::strlen(text));
    putText(screen, row, column + std::max(0, (width - length) / 2), text, attribute);
}

// The shadow darkens what lies under it, as a text-mode shadow does: the characters stay.
void shade(SetupScreen& screen, int row, int column) {
    if (onScreen(row, column)) {
        screen.cells[SetupScreen::offset(row, column) + 1] = kShadowAttribute;
    }
}

// The order matters: the blank fill comes first because it covers the whole box, the border goes
// over it, and the title then replaces part of the top edge. The shadow's cells all lie outside
// the box.
void drawFrame(SetupScreen& screen, int y, int x, int height, int width, const char* title) {
    for (int row = 0; row < height; ++row) {
        fillRow(screen, y + row, x, width, kSetupScreenAttribute);
    }
    for (int i = 1; i < width - 1; ++i) {
        put(screen, y, x + i, kBoxHorizontal, kFrameAttribute);
        put(screen, y + height - 1, x + i, kBoxHorizontal, kFrameAttribute);
    }
    for (int i = 1; i < height - 1; ++i) {
        put(screen, y + i, x, kBoxVertical, kFrameAttribute);
        put(screen, y + i, x + width - 1, kBoxVertical, kFrameAttribute);
    }
    put(screen, y, x, kBoxTopLeft, kFrameAttribute);
    put(screen, y, x + width - 1, kBoxTopRight, kFrameAttribute);
    put(screen, y + height - 1, x, kBoxBottomLeft, kFrameAttribute);
    put(screen, y + height - 1, x + width - 1, kBoxBottomRight, kFrameAttribute);
    const std::string caption = std::string(" ") + title + " ";
    putCentred(screen, y, x, width, caption.c_str(), kFrameAttribute);
    // The right-hand shadow starts one row below the top and runs one row past the bottom, so it
    // also covers the lower right corner. For y 10 and height 3 that is rows 11 to 13.
    for (int row = 1; row <= height; ++row) {
        shade(screen, y + row, x + width);
        shade(screen, y + row, x + width + 1);
    }
    // Stops before x + width, since the loop above has already shaded the two corner columns.
    for (int column = 2; column < width; ++column) {
        shade(screen, y + height, x + column);
    }
}

// The box is sized to its longest text. A title of 10 gives 12 and an entry of 20 gives 24, so the
// width is 28 and x is 26. list.top must leave at least rows entries from there on, because the
// index is not checked here.
void drawList(const SetupDialog& dialog, SetupScreen& screen) {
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
    drawFrame(screen, y, x, height, width, dialog.title);
    for (int row = 0; row < rows; ++row) {
        const int index = list.top + row;
        const std::uint8_t attribute =
            index == list.selected ? kSelectionAttribute : kSetupScreenAttribute;
        // Filling the whole inner row first makes the selection a bar across the box, not just
        // behind the text.
        fillRow(screen, y + 1 + row, x + 1, width - 2, attribute);
        putText(screen, y + 1 + row, x + 3, list.entries[index], attribute);
    }
    // The marks replace a border cell next to the right corners. The width is at least the title
    // plus 6, so the upper one cannot hit the caption. With 10 of 12 entries shown, top 0 gives
    // only the lower mark and top 2 only the upper.
    if (list.top > 0) {
        put(screen, y, x + width - 2, kArrowUp, kFrameAttribute);
    }
    if (list.top + rows < list.count) {
        put(screen, y + height - 1, x + width - 2, kArrowDown, kFrameAttribute);
    }
}

// The code page 437 code that shows a typed Latin-1 character, "?" where the code page has none.
std::uint8_t cp437Of(unsigned char latin1) {
    // The typed character is turned into UTF-8 and looked up by comparing strings. For 0xE9 the
    // bytes are 0xC3 and 0xA9, which match code 0x82. The third byte stays 0, so the string is
    // terminated in both the one-byte and two-byte case.
    char utf8[3] = {static_cast<char>(latin1), 0, 0};
    if (latin1 >= kFirstLatin1Upper) {
        utf8[0] = static_cast<char>(0xC0 | (latin1 >> 6));
        utf8[1] = static_cast<char>(0x80 | (latin1 & 0x3F));
    }
    for (int code = kFirstTypedCharacter; code < 256; ++code) {
        if (std::strcmp(cp437ToUtf8(static_cast<std::uint8_t>(code)), utf8) == 0) {
            return static_cast<std::uint8_t>(code);
        }
    }
    return '?';
}

// The field has one cell more than maxLength, so the cursor still has a place when the field is
// full. With maxLength 4 and a title of 20 the width is 26, x is 27 and the field covers columns
// 37 to 41; after four characters the cursor is at 41.
void drawField(const SetupDialog& dialog, SetupScreen& screen) {
    const SetupField& field = dialog.field;
    const int width =
        std::max(static_cast<int>(std::strlen(dialog.title)) + 6, field.maxLength + 8);
    const int height = 3;
    const int y = (kTextRows - height) / 2;
    const int x = (kTextColumns - width) / 2;
    drawFrame(screen, y, x, height, width, dialog.title);
    const int fieldX = x + (width - (field.maxLength + 1)) / 2;
    fillRow(screen, y + 1, fieldX, field.maxLength + 1, kFieldAttribute);
    for (int i = 0; i < field.length; ++i) {
        put(screen, y + 1, fieldX + i, cp437Of(field.text[i]), kFieldAttribute);
    }
    screen.fieldRow = y + 1;
    screen.fieldColumn = fieldX;
    screen.cursorShown = true;
    screen.cursorRow = y + 1;
    screen.cursorColumn = fieldX + field.length;
}

} // namespace

// The screen is reset first, so no cursor or field position from an earlier call survives into a
// list. The background and bars must be painted before the box, because the shadow only recolours
// what is already in the cells.
void setupLayOut(const SetupDialog& dialog, SetupScreen* screen) {
    *screen = SetupScreen{};
    for (int row = 0; row < kTextRows; ++row) {
        fillRow(*screen, row, 0, kTextColumns, kSetupScreenAttribute);
    }
    fillRow(*screen, 0, 0, kTextColumns, kBarAttribute);
    putCentred(*screen, 0, 0, kTextColumns, kSetupHeading, kBarAttribute);
    fillRow(*screen, kTextRows - 1, 0, kTextColumns, kBarAttribute);
    putCentred(*screen, kTextRows - 1, 0, kTextColumns, kSetupHint, kBarAttribute);
    if (dialog.inField) {
        drawField(dialog, *screen);
    } else {
        drawList(dialog, *screen);
    }
}
