// The typewriter strip of the main screen.
#include "app/scroll.h"

#include "data/scroll_text.h"
#include "data/song_table.h"
#include "gfx/blit.h"
#include "gfx/palette.h"
#include "gfx/text.h"

ScrollMachine scroll;

namespace {

constexpr std::uint16_t kTypeAfter = 50;   // Waiting steps before a line is typed
constexpr std::uint16_t kEraseAfter = 200; // the count at which Waiting ends in an erase
constexpr std::uint8_t kEraseColour = 1;

} // namespace

void scrollStep() {
    if (scroll.state == ScrollState::Waiting) {
        ++scroll.waitCount;
        if (scroll.waitCount == kTypeAfter) {
            scroll.state = ScrollState::Typing;
        } else if (scroll.waitCount == kEraseAfter) {
            scroll.state = ScrollState::Erasing;
            scroll.waitCount = 0;
        }
    }
    if (scroll.state == ScrollState::Typing) {
        auto c = static_cast<std::uint8_t>(scrollLines[scroll.lineIndex][scroll.charIndex]);
        if (c != 0) {
            // A font without this code's glyph types nothing for it (no draw, no advance) but
            // keeps the timing; the demo disk's font holds every code of the lines.
            if (const Image* glyph = font.glyphs[c]) {
                drawImageKeyed(scroll.cursorX, kStripTop, 0, glyph);
                scroll.cursorX = static_cast<std::uint16_t>(scroll.cursorX + imageWidth(glyph));
            }
            ++scroll.charIndex;
            cycleColours();
        } else {
            // waitCount stays at 50, so the line stands until it reaches 200.
            scroll.state = ScrollState::Waiting;
            scroll.charIndex = 0;
            scroll.lineIndex =
                static_cast<std::uint16_t>((scroll.lineIndex + 1) % kScrollLineCount);
        }
    }
    if (scroll.state == ScrollState::Erasing) {
        // The run is cursorX long from x 30, so it reaches 30 pixels past the text: deliberate,
        // the original erases that way.
        drawHLine(kStripLeft, static_cast<std::uint16_t>(kStripTop + scroll.eraseRow),
                  scroll.cursorX, kEraseColour);
        ++scroll.eraseRow;
        if (scroll.eraseRow == kStripRows) {
            scroll.state = ScrollState::Waiting;
            scroll.eraseRow = 0;
            scroll.waitCount = 0;
            scroll.cursorX = kStripLeft;
        }
    }
}
