#pragma once
// The sound kit as the program calls it: module playback, the device, errors, the divide trap.
// Operations return a 16-bit error code, 0 for success (see errors.h).
#include <cstdint>

struct ModuleRecord;
// A loaded module; songLength counts its song positions (orders).
struct Module {
    std::uint16_t songLength = 0;
    ModuleRecord* record = nullptr; // the kit's own data
};
using ModuleHandle = Module*;

// The player's status; valid until moduleStop.
struct PlayerInfo {
    std::uint16_t channelCount = 0;
    std::uint16_t position = 0; // song position played, from 0
    std::uint16_t row = 0;      // 0..63
};

struct ModulePlayer {
    const char* name;
};
extern ModulePlayer modPlayer; // the kit's MOD player

using FrameRoutine = void (*)();

// While installed, a divide error writes a report to stderr and halts the process at once, with
// this status (a shell's status for a death by SIGFPE) and no exit routine run.
constexpr int kDivideTrapHaltStatus = 136;
void installDivideTrap();
void removeDivideTrap();

// Starts the configured device (soundConfig); takes vector 8. Failures go to soundError.
void soundInit();
// Undoes what soundInit set up, newest first; a repeat does nothing.
void soundClose();

// Loads a 31-instrument MOD file; failures go to soundError, so the result is never null.
// The kit keeps no sample information apart from the module, so saveSampleInfo is not used.
ModuleHandle moduleLoad(const char* fileName, ModulePlayer* player, void* saveSampleInfo);
// From position 0, in place of whatever played. The kit plays no sound effects, so no device
// channel is kept back for them whatever reservedChannels says.
std::uint16_t modulePlay(ModuleHandle module, std::uint16_t reservedChannels);
// These three refuse a handle that moduleLoad did not give or that was freed.
std::uint16_t moduleStop(ModuleHandle module);
std::uint16_t moduleFree(ModuleHandle module);
// kErrNoChannels while nothing plays (as do playerSetPosition and deviceSetPanning).
std::uint16_t playerGetInfo(PlayerInfo** info);
// Row 0 of that position; below 0 goes to the last position, songLength or more to 0.
std::uint16_t playerSetPosition(std::int16_t position);
// 0..64: the output is scaled by volume / 64, for every song from now on.
std::uint16_t deviceSetMasterVolume(std::uint16_t volume);
// -64..64, 0 the middle; the player takes it at its next tick.
std::uint16_t deviceSetPanning(std::uint16_t channel, std::int16_t panning);

// The display's frame period in timer counts (1,193,182 Hz), measured with graphics mode set.
std::uint16_t soundGetDisplaySync(std::uint16_t* displaySync);
// From the next retrace on, once per frame: beforeRetrace, atRetrace, inRetrace (each may be null).
std::uint16_t soundStartFrameTimer(std::uint16_t displaySync, FrameRoutine beforeRetrace,
                                   FrameRoutine atRetrace, FrameRoutine inRetrace);
std::uint16_t soundStopFrameTimer();

// soundClose, text mode 3, "MIDAS Error: " + message + newline on stderr, exit status 1.
[[noreturn]] void soundError(std::uint16_t code);
