#include "host/web/screen.h"

#include <algorithm>

#include <emscripten.h>

#include "host/shared/screen_converter.h"
#include "host/shared/text_screen.h"
#include "host/shared/viewport.h"
#include "host/web/page.h"
#include "pc/adapter.h"
#include "pc/dac.h"
#include "pc/host_hooks.h"

namespace {

// ImageData takes bytes R, G, B, A: the word 0xAABBGGRR on a little-endian machine.
constexpr PixelLayout kCanvasLayout = PixelLayout::Abgr8888;

ScreenConverter& converter() {
    static ScreenConverter& screen = *new ScreenConverter;
    return screen;
}

// Kept to the very end: the exit routines show the last text screen after static objects go.
TextRenderer& textRenderer() {
    static TextRenderer& text = *new TextRenderer;
    return text;
}

TextConsole& console() {
    static TextConsole& cells = *[] {
        auto* blank = new TextConsole;
        textConsoleClear(*blank);
        return blank;
    }();
    return cells;
}

enum class Shown { Nothing, Graphics, Text };
Shown shown = Shown::Nothing;

void presentRuns(const std::vector<RowRun>& runs, const std::uint32_t* pixels) {
    for (const RowRun& run : runs) {
        pagePresent(pixels, run.firstRow, run.rowCount);
    }
}

} // namespace

TextConsole& screenConsole() {
    return console();
}

void screenPresentIfChanged() {
    if (adapterVideoMode() != VideoMode::Graphics640x480) {
        return;
    }
    ScreenConverter& screen = converter();
    if (shown != Shown::Graphics) {
        screen.setLayout(kCanvasLayout);
        screen.invalidate();
        shown = Shown::Graphics;
    }
    const std::vector<RowRun>& runs =
        screen.update(videoMemory(), kVideoMemoryBytes, adapterBytesPerScanLine(), dacTable());
    if (!runs.empty()) {
        presentRuns(runs, screen.pixels());
    }
}

void screenShowText(bool cursorPhaseShown) {
    TextRenderer& text = textRenderer();
    if (shown != Shown::Text) {
        text.setLayout(kCanvasLayout);
        text.invalidate();
        shown = Shown::Text;
    }
    const TextConsole& cells = console();
    TextPicture picture;
    picture.cells = cells.cells.data();
    picture.cursorRow = cells.cursorRow;
    picture.cursorColumn = cells.cursorColumn;
    picture.cursorShown = cells.cursorShown && cursorPhaseShown;
    presentRuns(text.update(picture), text.pixels());
}

// The browser is the console: no terminal, so text goes on the canvas as DOS typed it.
void hostConsoleWrite(const char* text) {
    textConsoleWrite(console(), text);
    if (adapterVideoMode() == VideoMode::Text) {
        screenShowText(true);
    }
}

void hostConsoleClear() {
    textConsoleClear(console());
    if (adapterVideoMode() == VideoMode::Text) {
        screenShowText(true);
    }
}

void hostConsoleShowTextPage() {
    TextConsole& cells = console();
    std::copy(textMemory(), textMemory() + kTextMemoryBytes, cells.cells.begin());
    cells.cursorRow = textCursorRow();
    cells.cursorColumn = textCursorColumn();
    cells.cursorShown = true;
    screenShowText(true);
}

bool hostDisplayOpen() {
    return true;
}

void hostVideoModeChanged() {
    if (adapterVideoMode() == VideoMode::Graphics640x480) {
        screenPresentIfChanged();
    } else {
        textConsoleClear(console());
        console().cursorShown = true;
        screenShowText(true);
    }
}

// Where the canvas goes on the page's stage of width by height CSS pixels (field 0 x, 1 y,
// 2 width, 3 height), so the page scales it as every presenter does.
extern "C" EMSCRIPTEN_KEEPALIVE int vortelixFit(int width, int height, int field) {
    const ViewportRect rect = fitScreen(width, height);
    const int fields[] = {rect.x, rect.y, rect.width, rect.height};
    return field >= 0 && field < 4 ? fields[field] : 0;
}
