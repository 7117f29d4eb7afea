// The opening: sound fade-in, the white wipe, the logo as a silhouette and in its colours, then
// the main screen drawn in the dark and faded in.
#include "app/intro.h"

#include <cstring>

#include "app/lifecycle.h"
#include "app/main_loop.h"
#include "app/resources.h"
#include "data/song_table.h"
#include "gfx/blit.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "input/frame_clock.h"
#include "pc/ports.h"
#include "sound/sound.h"

Palette blackPalette;

namespace {

constexpr std::uint8_t kBackdropColour = 16; // also the decorations' key
constexpr std::uint8_t kWipeColour = 255;
constexpr std::uint8_t kDacFull = 63;
constexpr int kFadeInSteps = 129; // volumes 0, 0, 1, 1, ..., 64
constexpr int kWipeFrames = 64;
constexpr int kWipeLinesPerFrame = 10;
constexpr std::uint16_t kWipeTop = 200;
constexpr std::uint16_t kWipeHeight = 84;
constexpr int kLogoHoldFrames = 70;

template <std::size_t N>
void drawDecorations(const DecorationPlace (&places)[N], const Image* image) {
    for (const DecorationPlace& place : places) {
        drawImageKeyed(place.x, place.y, kBackdropColour, image);
    }
}

} // namespace

void drawMainScreen() {
    fillRect(0, 0, 640, 480, kBackdropColour);
    drawImage(kTitleImageX, kTitleImageY, resources.titleImage);
    drawDecorations(kClwPlaces, resources.decorationImages[kDecorationClw]);
    drawDecorations(kCclwPlaces, resources.decorationImages[kDecorationCclw]);
    drawDecorations(kCbwPlaces, resources.decorationImages[kDecorationCbw]);
    drawDecorations(kCcbwPlaces, resources.decorationImages[kDecorationCcbw]);
    drawImage(kFrameImageX, kFrameImageY, resources.frameImage);
    for (int row = 1; row < kSongCount; ++row) {
        const SongEntry& song = songTable[row];
        drawImage(static_cast<std::uint16_t>(song.buttonX),
                  static_cast<std::uint16_t>(song.buttonY), song.upImage);
        drawString(static_cast<std::uint16_t>(song.titleX), static_cast<std::uint16_t>(song.titleY),
                   song.title);
    }
    // The spaces leave room for the readouts.
    drawString(kPatternLabelX, kReadoutY, "pattern :       of");
    drawString(kDivisionLabelX, kReadoutY, "division :");
    drawString(kVolumeLabelX, kReadoutY, "volume :");
    drawString(kTimeLabelX, kReadoutY, "time :       :");
}

void introAndMainScreen() {
    std::memset(blackPalette.rgb, 0, sizeof(blackPalette.rgb));

    // Colours 1-255 white; the screen is all colour 0, so it stays black.
    outPort(kDacWriteIndex, 1);
    for (int i = 0; i < 255 * 3; ++i) {
        outPort(kDacData, kDacFull);
    }

    for (int i = 0; i < kFadeInSteps; ++i) {
        deviceSetMasterVolume(static_cast<std::uint16_t>(i / 2));
        waitFrame();
    }
    masterVolume = 64;

    // Ten lines 64 pixels apart per frame: after 64 frames every column is white once.
    for (int i = 0; i < kWipeFrames; ++i) {
        for (int j = 0; j < kWipeLinesPerFrame; ++j) {
            drawVLine(static_cast<std::uint16_t>(i + 64 * j), kWipeTop, kWipeHeight, kWipeColour);
        }
        waitFrame();
    }

    // With colours 1-255 still white the logo shows as a silhouette first.
    drawImage(0, kWipeTop, resources.logoImage);
    fadeToPalette(resources.logoPalette);
    for (int i = 0; i < kLogoHoldFrames; ++i) {
        waitFrame();
    }
    fadeToPalette(&blackPalette);

    drawMainScreen();
    fadeToPalette(mainPalette);

    if (currentModule != nullptr) {
        drawTwoDigits(kSongLengthX, kReadoutY, currentModule->songLength);
    }
    drawTwoDigits(kVolumeX, kReadoutY, static_cast<std::uint16_t>(masterVolume));
}
