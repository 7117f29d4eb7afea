#include "host/sdl/audio/sdl_audio_sink.h"

#include <algorithm>
#include <chrono>

#include "host/sdl/run/sdl_setup.h"
#include "host/shared/display_clock.h"
#include "host/shared/monotonic_clock.h"

namespace {

// 11.6 ms at 44,100 Hz, so a song key is heard within 30 ms of the press (the next pass, then the
// next buffer, then the sound server's share); bench/history.md has what a larger one costs.
constexpr Uint16 kBufferSamples = 512;

} // namespace

SdlAudioSink::SdlAudioSink(const AudioFormat& format, AudioFill fill)
    : fill_(fill), rateHz_(format.rateHz),
      frameBytes_(static_cast<std::uint32_t>(format.frameBytes())) {}

std::unique_ptr<SdlAudioSink> sdlAudioSinkOpen(const AudioFormat& format, AudioFill fill) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        sdlPrepare();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
            return nullptr;
        }
    }
    auto sink = std::make_unique<SdlAudioSink>(format, fill);
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.rateHz);
    want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = format.channels;
    want.samples = kBufferSamples;
    want.callback = SdlAudioSink::fill;
    want.userdata = sink.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    sink->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (sink->device_ == 0) {
        return nullptr;
    }
    sink->silence_ = have.silence;
    sink->bufferFrames_ = have.samples;
    SDL_PauseAudioDevice(sink->device_, 0);
    return sink;
}

SdlAudioSink::~SdlAudioSink() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
}

void SDLCALL SdlAudioSink::fill(void* sink, Uint8* stream, int length) {
    SdlAudioSink& self = *static_cast<SdlAudioSink*>(sink);
    if (self.fill_(stream, static_cast<std::size_t>(length))) {
        self.lastFillFrames_.store(static_cast<std::uint32_t>(length) / self.frameBytes_);
        self.lastFillNs_.store(steadyNs());
    }
}

void SdlAudioSink::pause(bool paused) {
    if (!paused) {
        lastFillFrames_.store(0); // nothing of the new routine's is on its way yet
    }
    SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

std::uint32_t SdlAudioSink::aheadFrames() const {
    return 2 * bufferFrames_; // the device's buffer and the one being filled
}

std::uint32_t audioUnheardFrames(std::uint32_t fillFrames, std::uint32_t bufferFrames,
                                 double secondsSinceFill, std::uint32_t rateHz) {
    // A fill made after the clock was read counts as made now.
    const double played = std::max(secondsSinceFill, 0.0) * static_cast<double>(rateHz);
    const double unheard =
        static_cast<double>(fillFrames) + static_cast<double>(bufferFrames) - played;
    return unheard <= 0 ? 0u : static_cast<std::uint32_t>(unheard);
}

// SDL says nothing of the sound server's own latency; the device's buffer stands for it.
std::uint32_t SdlAudioSink::latencyFrames() const {
    const double seconds = static_cast<double>(steadyNs() - lastFillNs_.load()) / 1e9;
    return audioUnheardFrames(lastFillFrames_.load(), bufferFrames_, seconds, rateHz_);
}

void SdlAudioSink::lockFill() {
    SDL_LockAudioDevice(device_);
}

void SdlAudioSink::unlockFill() {
    SDL_UnlockAudioDevice(device_);
}
