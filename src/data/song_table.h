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

// The rest of the main screen's layout, known here so the disk's art is drawn to fit it.
constexpr std::uint16_t kTitleImageX = 70;
constexpr std::uint16_t kTitleImageY = 20;
constexpr std::uint16_t kFrameImageX = 4;
constexpr std::uint16_t kFrameImageY = 375;
// The scroll text's strip: its top row, its left edge, and the rows an erase clears.
constexpr std::uint16_t kStripTop = 395;
constexpr std::uint16_t kStripLeft = 30;
constexpr std::uint16_t kStripRows = 23;
// The label line and the places of its labels and two-digit readouts.
constexpr std::uint16_t kReadoutY = 435;
constexpr std::uint16_t kPatternLabelX = 30;
constexpr std::uint16_t kDivisionLabelX = 225;
constexpr std::uint16_t kVolumeLabelX = 350;
constexpr std::uint16_t kTimeLabelX = 473;
constexpr std::uint16_t kPositionX = 117;
constexpr std::uint16_t kSongLengthX = 181;
constexpr std::uint16_t kDivisionX = 306;
constexpr std::uint16_t kVolumeX = 429;
constexpr std::uint16_t kMinutesX = 529;
constexpr std::uint16_t kSecondsX = 573;

// The decorations, each member drawn keyed on the backdrop at every place of its list, the
// lists in this order, before the panel and the buttons.
struct DecorationPlace {
    std::uint16_t x;
    std::uint16_t y;
};
constexpr DecorationPlace kClwPlaces[] = {
    {117, 293}, {200, 305}, {302, 326}, {416, 246}, {579, 85}};
constexpr DecorationPlace kCclwPlaces[] = {{152, 332}, {248, 323}, {470, 234}, {575, 31}};
constexpr DecorationPlace kCbwPlaces[] = {{519, 236}};
constexpr DecorationPlace kCcbwPlaces[] = {{11, 293}, {358, 294}, {508, 127}};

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
