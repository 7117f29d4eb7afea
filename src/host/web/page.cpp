/*
 * Carries calls between the C++ host and the page's script. Plain values pass straight through,
 * events are unpacked into a number array and a text buffer, and pixels are handed over as an
 * address in wasm memory.
 */
#include "host/web/page.h"

#include <emscripten.h>

// The page's script is Module.page; each call reaches one of its functions.
EM_JS(int, jsNextEvent, (int* numbers, char* code, int codeSize), {
    const event = Module.page.nextEvent();
    if (!event) {
        // Zero is PageEventKind::None, the enum's first value; the caller's zeroed buffers stay as
        // they are.
        return 0;
    }
    HEAP32[numbers >> 2] = event.character || 0;
    HEAP32[(numbers >> 2) + 1] = event.repeat ? 1 : 0;
    HEAP32[(numbers >> 2) + 2] = event.x || 0;
    HEAP32[(numbers >> 2) + 3] = event.y || 0;
    HEAP32[(numbers >> 2) + 4] = event.width || 0;
    HEAP32[(numbers >> 2) + 5] = event.height || 0;
    HEAP32[(numbers >> 2) + 6] = event.step || 0;
    stringToUTF8(event.code || "", code, codeSize);
    return event.kind;
});
EM_JS(int, jsHidden, (), { return Module.page.hidden() ? 1 : 0; });
EM_JS(int, jsCloseRequested, (), { return Module.page.closeRequested() ? 1 : 0; });
// Passes the heap view and an address, not a copy, so the pixels must stay valid during the call.
EM_JS(void, jsPresent, (const void* pixels, int firstRow, int rowCount),
      { Module.page.present(HEAPU8, pixels, firstRow, rowCount); });
EM_JS(void, jsSongChanged, (const char* title), { Module.page.songChanged(UTF8ToString(title)); });
EM_JS(void, jsTicked, (), { Module.page.ticked(); });
EM_JS(void, jsConfigMayHaveChanged, (), { Module.page.configMayHaveChanged(); });

namespace {

// Includes the closing zero; stringToUTF8 cuts a longer code to fit.
constexpr int kCodeBytes = 64;

} // namespace

PageEvent pageNextEvent() {
    // The slots are read back below in the order jsNextEvent writes them, so both sides must
    // change together.
    int numbers[7] = {};
    char code[kCodeBytes] = {};
    PageEvent event;
    event.kind = static_cast<PageEventKind>(jsNextEvent(numbers, code, kCodeBytes));
    event.character = numbers[0];
    event.repeat = numbers[1] != 0;
    event.x = numbers[2];
    event.y = numbers[3];
    event.width = numbers[4];
    event.height = numbers[5];
    event.step = numbers[6];
    event.code = code;
    return event;
}

bool pageHidden() {
    return jsHidden() != 0;
}

bool pageCloseRequested() {
    return jsCloseRequested() != 0;
}

void pagePresent(const std::uint32_t* pixels, int firstRow, int rowCount) {
    jsPresent(pixels, firstRow, rowCount);
}

void pageSongChanged(const std::string& title) {
    jsSongChanged(title.c_str());
}

void pageTicked() {
    jsTicked();
}

void pageConfigMayHaveChanged() {
    jsConfigMayHaveChanged();
}

// A negative wait becomes zero, since the cast to unsigned would make it enormous. Even a zero
// sleep gives the browser a turn to run its events.
void pageSleepMs(int milliseconds) {
    emscripten_sleep(static_cast<unsigned>(milliseconds > 0 ? milliseconds : 0));
}
