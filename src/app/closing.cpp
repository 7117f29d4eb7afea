// The closing credits and the exit page.
#include "app/closing.h"

#include <cstring>

#include "app/intro.h"
#include "app/main_loop.h"
#include "data/credits.h"
#include "data/exit_page.h"
#include "gfx/blit.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "input/frame_clock.h"
#include "pc/bios.h"
#include "sound/sound.h"

namespace {
constexpr int kCreditsHoldFrames = 200;
constexpr std::uint8_t kPromptRow = 23; // BIOS rows from 0: the first blank row at the bottom
} // namespace

void closingCredits() {
    fadeToPalette(&blackPalette);
    fillRect(0, 0, 640, 480, 0);
    for (const CreditLine& line : creditLines) {
        drawString(line.x, line.y, line.text);
    }
    // In the main colours, with 80-88 where the scroll text's cycling left them.
    fadeToPalette(mainPalette);
    for (int i = 0; i < kCreditsHoldFrames; ++i) {
        waitFrame();
    }
    fadeToPalette(&blackPalette);
    // Volumes V, V-1, V-1, ..., 1, 1, 0 over 2V frames; none at all when V is 0.
    for (int n = 2 * masterVolume; n >= 1; --n) {
        deviceSetMasterVolume(static_cast<std::uint16_t>(n / 2));
        waitFrame();
    }
}

void exitTextScreen() {
    biosSetTextMode();

    std::memcpy(realModePointer(kTextSegment, 0), exitPage.data(), exitPage.size());

    Registers cursor;
    cursor.ax = static_cast<std::uint16_t>(kBiosSetCursorPosition << 8);
    cursor.bx = 0; // page 0
    cursor.dx = static_cast<std::uint16_t>(kPromptRow << 8 | 0);
    videoInterrupt(cursor);
}
