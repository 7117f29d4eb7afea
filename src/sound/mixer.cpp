// The device's mixer: the player's output at the master volume, in the device's output format.
#include <algorithm>
#include <cmath>

#include "pc/little_endian.h"
#include "sound/kit.h"

namespace {

constexpr std::uint16_t kFullVolume = 64;
constexpr std::size_t kChunkFrames = 512;
constexpr float kFullScale16 = 32767.0f;
constexpr std::uint8_t kSilence8Bit = 0x80;
// Samples are rounded a block at a time, so the stores of either format take several at once.
constexpr std::size_t kConvertBlock = 256;

AudioFormat outputFormat;
std::uint16_t masterVolume = kFullVolume;
float scratch[kChunkFrames * 2]; // guarded by kitMutex

std::int16_t toSample16(float sample, std::uint16_t volume) {
    float scaled = sample * kFullScale16 * static_cast<float>(volume) / kFullVolume;
    scaled = std::isnan(scaled) ? 0.0f : std::clamp(scaled, -32768.0f, 32767.0f);
    // Halves away from zero, as lround, without its call on every sample: a float plus a half
    // is exact in double, and the conversion truncates.
    const double wide = scaled;
    return static_cast<std::int16_t>(static_cast<int>(wide + std::copysign(0.5, wide)));
}

// Renders frames at the output format into scratch, silence where the module gives nothing.
std::size_t renderChunk(std::size_t frames) {
    const int channels = outputFormat.channels == 1 ? 1 : 2;
    const std::size_t got = playerRender(outputFormat.rateHz, channels, scratch, frames);
    std::fill(scratch + got * channels, scratch + frames * channels, 0.0f);
    return frames * channels;
}

} // namespace

void mixerSetFormat(const AudioFormat& format) {
    outputFormat = format;
}

void mixerSetMasterVolume(std::uint16_t volume) {
    masterVolume = std::min(volume, kFullVolume);
}

void mixerConvert(const float* samples, std::size_t count, std::uint16_t volume,
                  std::uint8_t bitsPerSample, std::uint8_t* out) {
    std::int16_t block[kConvertBlock];
    for (std::size_t done = 0; done < count; done += kConvertBlock) {
        const std::size_t n = std::min(kConvertBlock, count - done);
        for (std::size_t i = 0; i < n; ++i) {
            block[i] = toSample16(samples[done + i], volume);
        }
        if (bitsPerSample == 8) {
            // The top byte, offset to unsigned: -32768 is 0, silence 128.
            for (std::size_t i = 0; i < n; ++i) {
                out[done + i] = static_cast<std::uint8_t>((block[i] + 32768) >> 8);
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                writeLe16(out + 2 * (done + i), static_cast<std::uint16_t>(block[i]));
            }
        }
    }
}

void mixerFill(std::uint8_t* buffer, std::size_t bytes) {
    const std::lock_guard lock(kitMutex());
    const std::size_t frameBytes = outputFormat.frameBytes();
    std::size_t frames = bytes / frameBytes;
    std::uint8_t* out = buffer;
    while (frames > 0) {
        const std::size_t chunk = std::min(frames, kChunkFrames);
        const std::size_t count = renderChunk(chunk);
        mixerConvert(scratch, count, masterVolume, outputFormat.bitsPerSample, out);
        out += chunk * frameBytes;
        frames -= chunk;
    }
    // A partial frame at the end stays silent.
    std::fill(out, buffer + bytes,
              outputFormat.bitsPerSample == 8 ? kSilence8Bit : std::uint8_t{0});
}

void mixerAdvance(std::size_t frames) {
    const std::lock_guard lock(kitMutex());
    while (frames > 0) {
        const std::size_t chunk = std::min(frames, kChunkFrames);
        renderChunk(chunk);
        frames -= chunk;
    }
}
