#pragma once
// The page the program runs in: what the host asks of it and what it hands the host. The page's
// script (site/vortelix-page.js) keeps its side; everything the host needs from the browser goes
// through these calls.
#include <cstddef>
#include <cstdint>
#include <string>

// What the page saw, queued until the host looks.
enum class PageEventKind {
    None,
    KeyDown,  // code, character (the typed Latin-1 character or 0), repeat
    KeyUp,    // code
    Pointer,  // x, y within the page's stage of width by height CSS pixels
    PauseKey, // the media session's play or pause
    SongStep, // step +1 (next track) or -1 (previous track)
};

struct PageEvent {
    PageEventKind kind = PageEventKind::None;
    std::string code;
    int character = 0;
    bool repeat = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int step = 0;
};

// The next event the page queued; kind None when there is none.
PageEvent pageNextEvent();
// Whether the page is out of view (a background tab, a minimised window).
bool pageHidden();
// Whether the page asked the run to end (another disk is opened).
bool pageCloseRequested();
// Puts rowCount rows of 640 RGBA pixels, starting at firstRow, on the canvas.
void pagePresent(const std::uint32_t* pixels, int firstRow, int rowCount);
// The song the media session names ("" for none).
void pageSongChanged(const std::string& title);
// A frame tick was raised (the page counts them, for whoever measures the run).
void pageTicked();
// The program may have written its configuration file: the page keeps it.
void pageConfigMayHaveChanged();
// Sleeps until the page has had the given milliseconds (the program's only way to wait).
void pageSleepMs(int milliseconds);
