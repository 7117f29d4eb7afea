#pragma once
// The output through SDL's audio device, for where there is no PulseAudio server.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "host/sdl/audio/audio_sink.h"
#include "pc/audio.h"

class SdlAudioSink;

// The sample frames given to the output and not yet heard: the device plays a buffer after the
// one it holds, so the last fill (fillFrames) starts bufferFrames after it was made, and the
// speaker has come secondsSinceFill on since then. Never below 0.
std::uint32_t audioUnheardFrames(std::uint32_t fillFrames, std::uint32_t bufferFrames,
                                 double secondsSinceFill, std::uint32_t rateHz);

// Opens SDL's default device for format, filled by fill; nothing when SDL cannot.
std::unique_ptr<SdlAudioSink> sdlAudioSinkOpen(const AudioFormat& format, AudioFill fill);

class SdlAudioSink final : public AudioSink {
  public:
    SdlAudioSink(const AudioFormat& format, AudioFill fill);
    ~SdlAudioSink() override;
    SdlAudioSink(const SdlAudioSink&) = delete;
    SdlAudioSink& operator=(const SdlAudioSink&) = delete;

    void pause(bool paused) override;
    bool lost() const override { return false; } // SDL reports a lost device as an event
    std::uint8_t silence() const override { return silence_; }
    // SDL's device holds a buffer or two, heard soon enough.
    void discardQueued(void (* /*alongside*/)()) override {}
    void remixQueued(AudioRemix /*remix*/, AudioReplaced /*replaced*/) override {}
    std::uint32_t aheadFrames() const override;
    std::uint32_t latencyFrames() const override;
    void lockFill() override;
    void unlockFill() override;
    SDL_AudioDeviceID device() const { return device_; }

  private:
    friend std::unique_ptr<SdlAudioSink> sdlAudioSinkOpen(const AudioFormat& format,
                                                          AudioFill fill);
    static void SDLCALL fill(void* sink, Uint8* stream, int length);

    AudioFill fill_ = nullptr;
    std::uint32_t rateHz_ = 0;
    std::uint32_t frameBytes_ = 1;
    SDL_AudioDeviceID device_ = 0;
    std::uint8_t silence_ = 0;
    std::uint32_t bufferFrames_ = 0;
    // The last fill, for the latency: its frames and when it was made (steady clock, ns).
    std::atomic<std::uint32_t> lastFillFrames_{0};
    std::atomic<std::int64_t> lastFillNs_{0};
};
