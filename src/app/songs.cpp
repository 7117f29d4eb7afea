// Song changes through the song table.
#include "app/songs.h"

#include "app/lifecycle.h"
#include "app/main_loop.h"
#include "app/resources.h"
#include "data/song_table.h"
#include "gfx/blit.h"
#include "gfx/text.h"

std::uint16_t currentSong = 0;

void selectSong(int n) {
    if (currentSong == n) {
        return; // the song keeps playing, nothing is redrawn
    }
    if (currentSong != 0) {
        const SongEntry& old = songTable[currentSong];
        drawImage(static_cast<std::uint16_t>(old.buttonX), static_cast<std::uint16_t>(old.buttonY),
                  old.upImage);
    }
    currentSong = static_cast<std::uint16_t>(n);
    const SongEntry& chosen = songTable[n];
    // Pressed before the load, so it shows while the module is read.
    drawImage(static_cast<std::uint16_t>(chosen.buttonX),
              static_cast<std::uint16_t>(chosen.buttonY), chosen.downImage);
    switchSong(n);
}

void switchSong(int n) {
    if (currentModule != nullptr) {
        moduleStop(currentModule);
        moduleFree(currentModule);
        checkHeapOrExit();
        currentModule = nullptr;
    }
    releaseIntroResources();
    currentModule = moduleLoad(songTable[n].fileName, &modPlayer, nullptr);
    startCurrentModule();
    drawTwoDigits(kSongLengthX, kReadoutY, currentModule->songLength);
}
