#include "host/sdl/audio/audio_output.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "host/sdl/audio/audio_sink.h"
#include "host/sdl/audio/pulse_output.h"
#include "host/sdl/audio/sdl_audio_sink.h"
#include "host/shared/pause.h"
#include "host/shared/display_clock.h"
#include "pc/host_hooks.h"

namespace {

constexpr auto kReopenRetry = std::chrono::seconds(1);
// A device closed is kept open, paused, this long: detection opens and closes the output just
// before the kit opens it again, and a sound server takes tens of milliseconds for each.
constexpr auto kParkedFor = std::chrono::seconds(2);

// The output as the kit sees it, and the sink that plays it.
struct AudioOutput {
    AudioFormat format;
    std::unique_ptr<AudioSink> sink; // none while closed
    SDL_AudioDeviceID device = 0;    // SDL's, where the sink is SDL's device
    bool wanted = false;             // open as far as the sound kit knows
    bool parked = false; // closed as far as the kit knows; paused, for an open soon after
    HostClock::time_point parkedUntil{};
    bool deviceLost = false;   // SDL reported our device gone
    std::string unopenedWhy;   // why the kit's last open found no output; empty once one opened
    bool discardAhead = false; // the kit's music changed course since the last pass ended
    AudioRemix remixAhead = nullptr; // the kit's volume changed since the last pass ended
    HostClock::time_point retryAt{};
    int lockDepth = 0;
    AudioSink* lockedSink = nullptr;
    // Read by the audio thread.
    std::atomic<AudioCallback> callback{nullptr};
    std::atomic<std::uint8_t> silenceByte{0};
    std::atomic<void (*)(const std::uint8_t*, std::size_t)> tapTake{nullptr};
    void (*tapDiscarded)() = nullptr;
    void (*tapReplaced)(const std::uint8_t*, std::size_t) = nullptr;
};

AudioOutput output;

void noTapDiscarded() {}
void noTapReplaced(const std::uint8_t*, std::size_t) {}

// The sink's audio thread. Once the user asked to end the run, silence at once.
bool fillBuffer(std::uint8_t* stream, std::size_t length) {
    AudioCallback routine = output.callback.load();
    // Paused, the module stands where it is, so nothing is mixed.
    if (routine == nullptr || hostCloseRequested() || pauseActive()) {
        std::memset(stream, output.silenceByte.load(), length);
        return false;
    }
    routine(stream, length);
    if (auto take = output.tapTake.load()) {
        take(stream, length);
    }
    return true;
}

bool openDevice(std::string* why = nullptr) {
    // Straight to the sound server where there is one: SDL's layer over it wakes several
    // times a buffer, we once.
    if (pulseWanted()) {
        output.sink = pulseSinkOpen(output.format, fillBuffer);
    }
    output.device = 0;
    if (!output.sink) {
        std::unique_ptr<SdlAudioSink> sdl = sdlAudioSinkOpen(output.format, fillBuffer);
        if (!sdl) {
            if (why != nullptr) {
                *why = std::string(pulseWanted() ? "no PulseAudio server answered; " : "") +
                       "SDL: " + SDL_GetError();
            }
            return false;
        }
        output.device = sdl->device();
        output.sink = std::move(sdl);
    }
    output.silenceByte.store(output.sink->silence());
    return true;
}

void closeDevice() {
    if (output.lockedSink == output.sink.get()) {
        output.lockedSink = nullptr; // the close gives its lock up
    }
    output.sink.reset();
    output.device = 0;
    output.parked = false;
}

} // namespace

bool hostAudioOpen(const AudioFormat& format, AudioCallback routine) {
    hostAudioClose();
    output.remixAhead = nullptr; // the mix it would redo belongs to the routine let go
    const bool supported = format.rateHz > 0 && format.rateHz <= 384000 &&
                           (format.channels == 1 || format.channels == 2) &&
                           (format.bitsPerSample == 8 || format.bitsPerSample == 16);
    if (!supported || routine == nullptr) {
        return false;
    }
    if (output.parked && output.sink && output.sink->lost()) {
        closeDevice();
    }
    if (output.parked && format == output.format && !output.deviceLost) {
        output.callback.store(routine);
        output.parked = false;
        output.wanted = true;
        output.sink->pause(false);
        return true;
    }
    closeDevice();
    output.format = format;
    output.callback.store(routine);
    if (!openDevice(&output.unopenedWhy)) {
        output.callback.store(nullptr);
        return false;
    }
    output.unopenedWhy.clear();
    output.wanted = true;
    output.deviceLost = false;
    return true;
}

const std::string& audioUnopenedReason() {
    return output.unopenedWhy;
}

std::optional<AudioFormat> audioOutputFormat() {
    if (!output.wanted) {
        return std::nullopt;
    }
    return output.format;
}

void hostAudioClose() {
    if (output.parked) {
        return; // closed already, and kept for a quick reopen
    }
    if (output.sink && output.wanted && !output.deviceLost) {
        // Paused first: the callback stops before the kit's routine is let go.
        output.sink->pause(true);
        output.parked = true;
        output.parkedUntil = HostClock::now() + kParkedFor;
    } else {
        closeDevice();
    }
    output.callback.store(nullptr);
    output.wanted = false;
    output.deviceLost = false;
}

SDL_AudioDeviceID audioOutputDevice() {
    return output.device;
}

std::uint32_t hostAudioLatencyFrames() {
    if (!output.sink || !output.wanted) {
        return 0;
    }
    return output.sink->latencyFrames();
}

std::uint32_t audioOutputAheadFrames() {
    return output.sink ? output.sink->aheadFrames() : 0;
}

void audioSetTap(const AudioTap& tap) {
    output.tapDiscarded = tap.discarded;
    output.tapReplaced = tap.replaced;
    output.tapTake.store(tap.take);
}

void audioCloseForGood() {
    hostAudioClose();
    closeDevice();
}

// SDL calls the fill with the device's lock held, and PulseAudio with its main loop's, so the
// sink's own lock keeps the two apart.
void hostAudioLock() {
    if (output.lockDepth++ == 0) {
        output.lockedSink = output.sink.get();
    }
    if (output.lockedSink != nullptr) {
        output.lockedSink->lockFill();
    }
}

void hostAudioUnlock() {
    if (output.lockDepth == 0) {
        return;
    }
    if (output.lockedSink != nullptr) {
        output.lockedSink->unlockFill();
    }
    if (--output.lockDepth == 0) {
        output.lockedSink = nullptr;
    }
}

void audioHandleEvent(const SDL_Event& event) {
    if (event.adevice.iscapture != 0) {
        return;
    }
    const bool ours = output.device != 0 && event.adevice.which == output.device;
    if (output.parked && event.type == SDL_AUDIODEVICEREMOVED && ours) {
        closeDevice(); // nothing to reopen quickly any more
        return;
    }
    if (!output.wanted) {
        return;
    }
    if (event.type == SDL_AUDIODEVICEREMOVED && ours) {
        output.deviceLost = true;
        output.retryAt = HostClock::now();
    } else if (event.type == SDL_AUDIODEVICEADDED && output.device == 0) {
        output.retryAt = HostClock::now(); // a new output: try it at once
    }
}

void hostAudioDiscardAhead() {
    output.discardAhead = true;
}

void hostAudioRemixAhead(AudioRemix remix) {
    output.remixAhead = remix;
}

void audioService() {
    if (output.discardAhead && output.lockDepth == 0) {
        output.discardAhead = false;
        output.remixAhead = nullptr; // what replaces the queue is mixed at the volume as it is
        if (output.wanted && output.sink) {
            output.sink->discardQueued(output.tapDiscarded != nullptr ? output.tapDiscarded
                                                                      : noTapDiscarded);
        }
    }
    if (output.remixAhead != nullptr && output.lockDepth == 0) {
        const AudioRemix remix = output.remixAhead;
        output.remixAhead = nullptr;
        if (output.wanted && output.sink) {
            output.sink->remixQueued(remix, output.tapReplaced != nullptr ? output.tapReplaced
                                                                          : noTapReplaced);
        }
    }
    if (output.parked && output.lockDepth == 0 &&
        (HostClock::now() >= output.parkedUntil || (output.sink && output.sink->lost()))) {
        closeDevice();
    }
    if (!output.wanted || output.lockDepth != 0) {
        return;
    }
    if (output.sink && output.sink->lost()) {
        output.deviceLost = true; // the server ended the stream or went away
    }
    if (output.deviceLost) {
        closeDevice();
        output.deviceLost = false;
    }
    if (!output.sink && HostClock::now() >= output.retryAt && !openDevice()) {
        output.retryAt = HostClock::now() + kReopenRetry;
    }
}
