#pragma once
// The song table: the start-up tune (row 0) and the twelve songs of F1 to F12.
#include <cstdint>

#include "res/image.h"

struct SongEntry {
    std::int16_t buttonX; // top-left of the button picture
    std::int16_t buttonY;
    std::int16_t titleX; // where the title is drawn
    std::int16_t titleY;
    Image* upImage;       // the button while the song is not playing; filled by loadResources
    Image* downImage;     // the button while the song plays; filled by loadResources
    const char* title;    // nullptr for row 0
    const char* fileName; // the module in the working directory
};

constexpr int kSongCount = 13;
extern SongEntry songTable[kSongCount];

// The library members of each row's up and down button; row 0 has none (nullptr).
struct ButtonMembers {
    const char* up;
    const char* down;
};
extern const ButtonMembers songButtonMembers[kSongCount];

// The row a function-key make code selects, or 0 for any other byte.
int songRowForScanCode(std::uint8_t scanCode);
