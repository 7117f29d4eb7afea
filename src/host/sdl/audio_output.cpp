#include "host/sdl/audio_output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "host/sdl/display_clock.h"
#include "host/sdl/pause.h"
#include "host/sdl/pulse_output.h"
#include "host/sdl/recording.h"
#include "host/sdl/sdl_setup.h"
#include "host/shared/monotonic_clock.h"
#include "pc/host_hooks.h"

namespace {

// SDL's device: 11.6 ms at 44,100 Hz; a song key is heard within 30 ms of the press (the next pass,
// then the next buffer, then the sound server's share). A buffer of 1,024 costs the sound server
// half the CPU but is heard 10 ms later, past that.
constexpr Uint16 kBufferSamples = 512;
constexpr auto kReopenRetry = std::chrono::seconds(1);
// A device closed is kept open, paused, this long: detection opens and closes the output just
// before the kit opens it again, and a sound server takes tens of milliseconds for each.
constexpr auto kParkedFor = std::chrono::seconds(2);

AudioFormat openFormat;
std::atomic<AudioCallback> callback{nullptr};
std::atomic<std::uint8_t> silenceByte{0};
SDL_AudioDeviceID device = 0;
bool viaPulse = false; // the output is a stream of our own to PulseAudio, not SDL's device
bool wanted = false;   // open as far as the sound kit knows
bool parked = false;   // closed as far as the kit knows; paused, for an open soon after
HostClock::time_point parkedUntil{};
bool deviceLost = false;   // SDL reported our device gone
bool discardAhead = false; // the kit's music changed course since the last pass ended
HostClock::time_point retryAt{};
int lockDepth = 0;
SDL_AudioDeviceID lockedDevice = 0;
bool lockedPulse = false;
// The last fill, for the latency: its frames and when it was made (steady clock, ns).
std::atomic<std::uint32_t> lastFillFrames{0};
std::atomic<std::int64_t> lastFillNs{0};
std::atomic<std::uint32_t> deviceBufferFrames{0};
std::atomic<std::uint32_t> deviceFrameBytes{1};

// The output's audio thread, SDL's or PulseAudio's. Once the user asked to end the run,
// silence at once.
void fillBuffer(std::uint8_t* stream, std::size_t length) {
    AudioCallback routine = callback.load();
    // Paused, the module stands where it is, so nothing is mixed.
    if (routine == nullptr || hostCloseRequested() || pauseActive()) {
        std::memset(stream, silenceByte.load(), length);
        return;
    }
    routine(stream, length);
    recordingTakeSound(stream, length);
    lastFillFrames.store(std::uint32_t(length) / deviceFrameBytes.load());
    lastFillNs.store(steadyNs());
}

void SDLCALL fill(void* /*userdata*/, Uint8* stream, int length) {
    fillBuffer(stream, std::size_t(length));
}

bool outputOpen() {
    return device != 0 || (viaPulse && pulseIsOpen());
}

bool openDevice() {
    deviceFrameBytes.store(static_cast<std::uint32_t>(openFormat.frameBytes()));
    lastFillFrames.store(0);
    // Straight to the sound server where there is one: SDL's layer over it wakes several
    // times a buffer, we once.
    if (pulseWanted() && pulseOpen(openFormat, fillBuffer)) {
        viaPulse = true;
        silenceByte.store(openFormat.bitsPerSample == 8 ? 0x80 : 0);
        return true;
    }
    viaPulse = false;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        sdlPrepare();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
            return false;
        }
    }
    SDL_AudioSpec want{};
    want.freq = int(openFormat.rateHz);
    want.format = openFormat.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = openFormat.channels;
    want.samples = kBufferSamples;
    want.callback = fill;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        return false;
    }
    silenceByte.store(have.silence);
    deviceBufferFrames.store(have.samples);
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void closeDevice() {
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    if (viaPulse) {
        pulseClose();
        viaPulse = false;
    }
    parked = false;
}

void pauseOutput(bool pause) {
    if (viaPulse) {
        pulseCork(pause);
    } else {
        SDL_PauseAudioDevice(device, pause ? 1 : 0);
    }
}

} // namespace

bool hostAudioOpen(const AudioFormat& format, AudioCallback routine) {
    hostAudioClose();
    const bool supported = format.rateHz > 0 && format.rateHz <= 384000 &&
                           (format.channels == 1 || format.channels == 2) &&
                           (format.bitsPerSample == 8 || format.bitsPerSample == 16);
    if (!supported || routine == nullptr) {
        return false;
    }
    if (parked && viaPulse && pulseLost()) {
        closeDevice();
    }
    if (parked && format == openFormat && !deviceLost) {
        callback.store(routine);
        lastFillFrames.store(0); // nothing of the new routine's is on its way yet
        parked = false;
        wanted = true;
        pauseOutput(false);
        return true;
    }
    closeDevice();
    openFormat = format;
    callback.store(routine);
    if (!openDevice()) {
        callback.store(nullptr);
        return false;
    }
    wanted = true;
    deviceLost = false;
    return true;
}

std::optional<AudioFormat> audioOutputFormat() {
    if (!wanted) {
        return std::nullopt;
    }
    return openFormat;
}

void hostAudioClose() {
    if (parked) {
        return; // closed already, and kept for a quick reopen
    }
    if (outputOpen() && wanted && !deviceLost) {
        // Paused first: the callback stops before the kit's routine is let go.
        pauseOutput(true);
        parked = true;
        parkedUntil = HostClock::now() + kParkedFor;
    } else {
        closeDevice();
    }
    callback.store(nullptr);
    wanted = false;
    deviceLost = false;
}

SDL_AudioDeviceID audioOutputDevice() {
    return device;
}

std::uint32_t audioUnheardFrames(std::uint32_t fillFrames, std::uint32_t bufferFrames,
                                 double secondsSinceFill, std::uint32_t rateHz) {
    // A fill made after the clock was read counts as made now.
    const double played = std::max(secondsSinceFill, 0.0) * double(rateHz);
    const double unheard = double(fillFrames) + double(bufferFrames) - played;
    return unheard <= 0 ? 0u : static_cast<std::uint32_t>(unheard);
}

// SDL says nothing of the sound server's own latency; the device's buffer stands for it.
// Our own stream has the server's account.
std::uint32_t hostAudioLatencyFrames() {
    if (!outputOpen() || !wanted) {
        return 0;
    }
    if (viaPulse) {
        return pulseLatencyFrames();
    }
    const double seconds = double(steadyNs() - lastFillNs.load()) / 1e9;
    return audioUnheardFrames(lastFillFrames.load(), deviceBufferFrames.load(), seconds,
                              openFormat.rateHz);
}

std::uint32_t audioOutputAheadFrames() {
    if (viaPulse) {
        return pulseAheadFrames();
    }
    return 2 * deviceBufferFrames.load(); // the device's buffer and the one being filled
}

void audioCloseForGood() {
    hostAudioClose();
    closeDevice();
}

// SDL calls the callback with the device's lock held, and PulseAudio with its main loop's,
// so this lock keeps the two apart.
void hostAudioLock() {
    if (lockDepth++ == 0) {
        lockedDevice = device;
        lockedPulse = viaPulse && pulseIsOpen();
        if (lockedPulse) {
            pulseLockFill();
        }
    }
    if (lockedDevice != 0) {
        SDL_LockAudioDevice(lockedDevice);
    }
}

void hostAudioUnlock() {
    if (lockDepth == 0) {
        return;
    }
    if (lockedDevice != 0) {
        SDL_UnlockAudioDevice(lockedDevice);
    }
    if (--lockDepth == 0) {
        lockedDevice = 0;
        if (lockedPulse) {
            pulseUnlockFill();
        }
        lockedPulse = false;
    }
}

void audioHandleEvent(const SDL_Event& event) {
    if (event.adevice.iscapture != 0) {
        return;
    }
    if (parked && event.type == SDL_AUDIODEVICEREMOVED && event.adevice.which == device) {
        closeDevice(); // nothing to reopen quickly any more
        return;
    }
    if (!wanted) {
        return;
    }
    if (event.type == SDL_AUDIODEVICEREMOVED && event.adevice.which == device) {
        deviceLost = true;
        retryAt = HostClock::now();
    } else if (event.type == SDL_AUDIODEVICEADDED && device == 0) {
        retryAt = HostClock::now(); // a new output: try it at once
    }
}

// SDL's device holds a buffer or two, heard soon enough; our own stream to the server holds
// more, so a song key is heard at once only if the rest goes.
void hostAudioDiscardAhead() {
    discardAhead = true;
}

void audioService() {
    if (discardAhead && lockDepth == 0) {
        discardAhead = false;
        if (wanted && viaPulse) {
            pulseLockFill(); // no fill of the new music comes in between the two
            recordingOutputDiscarded();
            pulseDiscardQueued();
            pulseUnlockFill();
        }
    }
    if (parked && lockDepth == 0 &&
        (HostClock::now() >= parkedUntil || (viaPulse && pulseLost()))) {
        closeDevice();
    }
    if (!wanted || lockDepth != 0) {
        return;
    }
    if (viaPulse && pulseLost()) {
        deviceLost = true; // the server ended the stream or went away
    }
    if (deviceLost) {
        closeDevice();
        deviceLost = false;
    }
    if (!outputOpen() && HostClock::now() >= retryAt && !openDevice()) {
        retryAt = HostClock::now() + kReopenRetry;
    }
}
