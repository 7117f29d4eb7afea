// Start-up, shutdown and the exit routine. Every acquisition sets its flag right after, so an
// exit at any moment undoes exactly what is in place.
#include "app/lifecycle.h"

#include "app/main_loop.h"
#include "app/resources.h"
#include "data/song_table.h"
#include "gfx/display.h"
#include "input/frame_clock.h"
#include "input/keyboard.h"
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/heap.h"
#include "pc/process.h"
#include "sound/config.h"

std::uint16_t divideTrapInstalled = 0;
std::uint16_t keyboardInstalled = 0;
std::uint16_t soundInitialised = 0;
std::uint16_t frameTimerStarted = 0;
std::uint16_t runFinished = 0;

ModuleHandle currentModule = nullptr;
std::uint16_t displaySync = 0;

namespace {

constexpr const char* kConfigFile = "VORTELIX.CFG";
constexpr std::uint16_t kGraphicsMode = 0x101; // 640x480, 256 colours
constexpr std::int16_t kPanMiddle = 0;

constexpr const char* kSetupCancelledMessage =
    "You must configure the MIDAS Sound System before starting.\n";
constexpr const char* kVideoModeMessage = "Cannot set VESA video mode 640x480 at 256 colors.\n";
constexpr const char* kGraphicsMessage = "Cannot load graphics\n";
constexpr const char* kHeapMessage = "Heap corrupted. Reset your system as soon as possible.\n";
constexpr const char* kFatalMessage = "Fatal Error";

} // namespace

void checkHeapOrExit() {
    if (heapCheck() == 0) {
        biosSetTextMode();
        consoleWrite(kHeapMessage);
        processExit(0);
    }
}

void startCurrentModule() {
    modulePlay(currentModule, 0);
    songStartTime = calendarSeconds();
    playerGetInfo(&playerInfo);
    for (std::uint16_t channel = 0; channel < playerInfo->channelCount; ++channel) {
        deviceSetPanning(channel, kPanMiddle);
    }
}

void startUp() {
    processAtExit(exitCleanup); // before anything is acquired
    installDivideTrap();
    divideTrapInstalled = 1;

    soundSetDefaults();
    std::int16_t exists = 0;
    soundFileExists(kConfigFile, &exists); // only exists is looked at
    if (exists == 1) {
        soundLoadConfig(kConfigFile); // the kit reports its own failures
    } else if (soundRunSetup() == 0) {
        consoleClear();
        consoleWrite(kSetupCancelledMessage);
        processExit(0);
    } else {
        soundSaveConfig(kConfigFile);
    }
    consoleClear();

    // After the setup dialog, which reads its keys through the BIOS.
    keyboardInstall();
    keyboardInstalled = 1;

    if (vesaSetMode(kGraphicsMode) == 0) {
        consoleWrite(kVideoModeMessage); // vesaSetMode left the display in text mode
        processExit(0);
    }

    // Measured with the graphics mode already set.
    std::uint16_t status = soundGetDisplaySync(&displaySync);
    if (status != 0) {
        soundError(status);
    }

    soundInit();
    soundInitialised = 1;

    if (loadResources() == 0) {
        biosSetTextMode();
        consoleWrite(kGraphicsMessage);
        processExit(0);
    }

    status = soundStartFrameTimer(displaySync, frameTick, nullptr, nullptr);
    if (status != 0) {
        soundError(status);
    }
    frameTimerStarted = 1;

    currentModule = moduleLoad(songTable[0].fileName, &modPlayer, nullptr);
    checkHeapOrExit();
    startCurrentModule();
    // Silent until the intro raises the volume.
    deviceSetMasterVolume(0);
}

void shutDown() {
    // Every flag is set on this path.
    if (currentModule != nullptr) {
        moduleStop(currentModule);
        moduleFree(currentModule);
    }
    soundStopFrameTimer();
    soundClose();
    releaseResources();
    keyboardRemove();
    removeDivideTrap();
}

void exitCleanup() {
    if (runFinished != 0) {
        return;
    }
    releaseResources();
    if (frameTimerStarted != 0) {
        soundStopFrameTimer();
    }
    // Closing the sound system also ends playback; the module itself is not freed here.
    if (soundInitialised != 0) {
        soundClose();
    }
    if (keyboardInstalled != 0) {
        keyboardRemove();
    }
    if (divideTrapInstalled != 0) {
        removeDivideTrap();
    }
    consoleWrite(kFatalMessage); // no line end
}
