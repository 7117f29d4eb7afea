#pragma once
// The audio output's upkeep in the main flow.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/audio.h"

// Notes an output device that went away or came; the device is reopened by audioService.
void audioHandleEvent(const SDL_Event& event);
// Reopens a lost output device (at once, then once a second while it fails). Called from
// hostIdle, never while the audio lock is held.
void audioService();
// SDL's device for the output: the one playing, or the one kept after a close; 0 for none.
SDL_AudioDeviceID audioOutputDevice();

// The format the output plays now; nothing while it is closed.
std::optional<AudioFormat> audioOutputFormat();
// The most the output is given ahead of the speaker, in sample frames.
std::uint32_t audioOutputAheadFrames();
// What else takes the sound the output plays (the recording): the bytes just given to the output,
// in its format (from the audio thread), the output dropping what it had been given ahead, and
// the output given bytes in place of as many it had been given last (the main flow).
struct AudioTap {
    void (*take)(const std::uint8_t* bytes, std::size_t count) = nullptr;
    void (*discarded)() = nullptr;
    void (*replaced)(const std::uint8_t* bytes, std::size_t count) = nullptr;
};
// Sets the tap; it stays for the rest of the run.
void audioSetTap(const AudioTap& tap);
// Closes the output device now, a device kept open for a quick reopen too (the run's end).
void audioCloseForGood();
// Why the sound kit's last open found no output at all (the sound server's and SDL's reasons);
// empty when none failed or one opened since.
const std::string& audioUnopenedReason();
