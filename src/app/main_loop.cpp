// The main loop and its key commands.
#include "app/main_loop.h"

#include "app/scroll.h"
#include "app/songs.h"
#include "data/song_table.h"
#include "gfx/text.h"
#include "input/frame_clock.h"
#include "input/keyboard.h"
#include "pc/clock.h"

std::int16_t masterVolume = 64;
std::uint16_t lastHandledScanCode = 0;
std::int32_t songStartTime = 0;
PlayerInfo* playerInfo = nullptr;

namespace {

constexpr std::uint8_t kKeypadPlus = 0x4E;
constexpr std::uint8_t kKeypadMinus = 0x4A;
constexpr std::uint8_t kPageUp = 0x49;
constexpr std::uint8_t kPageDown = 0x51;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::int16_t kVolumeMax = 64;
constexpr std::int16_t kVolumeStep = 16;
constexpr std::int32_t kLastMinuteShown = 99;

void applyVolume() {
    deviceSetMasterVolume(static_cast<std::uint16_t>(masterVolume));
    drawTwoDigits(kVolumeX, kReadoutY, static_cast<std::uint16_t>(masterVolume));
}

void drawElapsedTime() {
    std::int32_t elapsed = calendarSeconds() - songStartTime;
    // The readout is two digits of the font: a clock set back shows 00:00 until it catches up,
    // and from 100 minutes of one song on the minutes stay at 99 while the seconds go on.
    if (elapsed < 0) {
        elapsed = 0;
    }
    std::int32_t minutes = elapsed / 60;
    if (minutes > kLastMinuteShown) {
        minutes = kLastMinuteShown;
    }
    drawTwoDigits(kMinutesX, kReadoutY, static_cast<std::uint16_t>(minutes));
    drawTwoDigits(kSecondsX, kReadoutY, static_cast<std::uint16_t>(elapsed % 60));
}

} // namespace

void runKeyCommand(std::uint8_t scanCode) {
    if (int row = songRowForScanCode(scanCode); row != 0) {
        selectSong(row);
        return;
    }
    switch (scanCode) {
    case kKeypadPlus:
        if (masterVolume != kVolumeMax) {
            ++masterVolume;
            applyVolume();
        }
        break;
    case kKeypadMinus:
        if (masterVolume != 0) {
            --masterVolume;
            applyVolume();
        }
        break;
    case kPageUp: // applied even when already at the top
        masterVolume = static_cast<std::int16_t>(masterVolume + kVolumeStep);
        if (masterVolume > kVolumeMax) {
            masterVolume = kVolumeMax;
        }
        applyVolume();
        break;
    case kPageDown:
        masterVolume = static_cast<std::int16_t>(masterVolume - kVolumeStep);
        if (masterVolume < 0) {
            masterVolume = 0;
        }
        applyVolume();
        break;
    case kLeft: // not clamped: the kit wraps the position
        playerSetPosition(static_cast<std::int16_t>(playerInfo->position - 1));
        break;
    case kRight:
        playerSetPosition(static_cast<std::int16_t>(playerInfo->position + 1));
        break;
    default:
        break;
    }
}

void mainLoopPass() {
    playerGetInfo(&playerInfo);
    // One snapshot: the code acted on is the code recorded.
    std::uint8_t scanCode = lastScanCode;
    if (scanCode != lastHandledScanCode) {
        runKeyCommand(scanCode);
        lastHandledScanCode = scanCode;
    }
    drawTwoDigits(kPositionX, kReadoutY, static_cast<std::uint16_t>(playerInfo->position + 1));
    drawTwoDigits(kDivisionX, kReadoutY, playerInfo->row);
    drawElapsedTime();
    scrollStep();
}

void mainLoop() {
    while (escPressed == 0) {
        mainLoopPass();
        waitFrame();
    }
}
