#pragma once
// What the kit's own files share: its lock, the playing module, the mixer and the frame timer.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "pc/audio.h"

// Guards the player and the mixer. The host's audio thread takes it in the mixer; the main flow
// takes it through KitLock, after the host's audio lock.
std::mutex& kitMutex();

// The main flow's hold on the player: the host's audio lock, then the kit's mutex.
class KitLock {
  public:
    KitLock();
    ~KitLock();
    KitLock(const KitLock&) = delete;
    KitLock& operator=(const KitLock&) = delete;
};

// Renders the playing module as interleaved floats (channels 1 or 2); the caller holds
// kitMutex. Returns the frames rendered, 0 when nothing plays.
std::size_t playerRender(std::uint32_t rateHz, int channels, float* samples, std::size_t frames);
// The device's resampling (its interpolationTaps) for every module played from now on.
void playerSetInterpolation(int taps);
// Ends playback; the modules stay loaded (soundClose).
void playerHalt();

// The device's output format; set before the host output opens.
void mixerSetFormat(const AudioFormat& format);
// The host's audio callback: the playing module at the master volume, in the output format.
void mixerFill(std::uint8_t* buffer, std::size_t bytes);
// Plays frames of the module into nothing (the No Sound device's time).
void mixerAdvance(std::size_t frames);
// 0..64; the caller holds kitMutex. True when the volume is not what it was.
bool mixerSetMasterVolume(std::uint16_t volume);
// The host's remix (AudioRemix): the last bytes mixerFill gave since the format was set, at the
// master volume as it is now.
std::size_t mixerRemix(std::uint8_t* buffer, std::size_t bytes);
// Float samples (-1..1) scaled by volume / 64 as 8-bit unsigned or 16-bit signed little-endian.
void mixerConvert(const float* samples, std::size_t count, std::uint16_t volume,
                  std::uint8_t bitsPerSample, std::uint8_t* out);

// Calls the frame routines when the frame timer runs (from the kit's IRQ 0 routine).
void frameTimerTick();
// The frame period the timer runs at, in timer counts.
std::uint16_t frameTimerPeriodTimerCounts();
// Stops the frame timer if it runs (soundClose).
void frameTimerHalt();
