// The device's mixer: the player's output at the master volume, in the device's output format.
#include <algorithm>
#include <cmath>
#include <vector>

#include "pc/little_endian.h"
#include "sound/kit.h"

namespace {

constexpr std::uint16_t kFullVolume = 64;
constexpr std::size_t kChunkFrames = 512;
constexpr float kFullScale16 = 32767.0f;
constexpr std::uint8_t kSilence8Bit = 0x80;
// Samples are rounded a block at a time, so the stores of either format take several at once.
constexpr std::size_t kConvertBlock = 256;
// The mix kept before the volume, so what an output holds ahead can be mixed again at a new one:
// longer than any output holds.
constexpr std::uint32_t kHistoryDivisor = 3; // of a second

AudioFormat outputFormat;
std::uint16_t masterVolume = kFullVolume;
float scratch[kChunkFrames * 2]; // guarded by kitMutex
// A ring of the last samples mixerFill rendered, as scratch held them; guarded by kitMutex.
std::vector<float> history;
std::size_t historyEnd = 0;    // where the next sample goes
std::size_t historyFilled = 0; // samples kept, up to its size

void keepHistory(const float* samples, std::size_t count) {
    if (history.empty()) {
        return;
    }
    historyFilled = std::min(historyFilled + count, history.size());
    while (count > 0) {
        const std::size_t n = std::min(count, history.size() - historyEnd);
        std::copy(samples, samples + n, history.begin() + static_cast<std::ptrdiff_t>(historyEnd));
        historyEnd = (historyEnd + n) % history.size();
        samples += n;
        count -= n;
    }
}

// Samples a frame: mono or stereo.
std::size_t channelsOf(const AudioFormat& format) {
    return format.channels == 1 ? 1 : 2;
}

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
    const std::size_t channels = channelsOf(outputFormat);
    const std::size_t got =
        playerRender(outputFormat.rateHz, static_cast<int>(channels), scratch, frames);
    std::fill(scratch + got * channels, scratch + frames * channels, 0.0f);
    return frames * channels;
}

} // namespace

void mixerSetFormat(const AudioFormat& format) {
    outputFormat = format;
    history.assign(std::size_t{format.rateHz / kHistoryDivisor} * channelsOf(format), 0.0f);
    historyEnd = 0;
    historyFilled = 0;
}

bool mixerSetMasterVolume(std::uint16_t volume) {
    const std::uint16_t before = masterVolume;
    masterVolume = std::min(volume, kFullVolume);
    return masterVolume != before;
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
        keepHistory(scratch, count);
        mixerConvert(scratch, count, masterVolume, outputFormat.bitsPerSample, out);
        out += chunk * frameBytes;
        frames -= chunk;
    }
    // A partial frame at the end stays silent.
    std::fill(out, buffer + bytes,
              outputFormat.bitsPerSample == 8 ? kSilence8Bit : std::uint8_t{0});
}

std::size_t mixerRemix(std::uint8_t* buffer, std::size_t bytes) {
    const std::lock_guard lock(kitMutex());
    const std::size_t frameBytes = outputFormat.frameBytes();
    const std::size_t channels = channelsOf(outputFormat);
    const std::size_t frames = std::min(bytes / frameBytes, historyFilled / channels);
    // The last frames, oldest first, in two pieces where the ring wraps.
    std::size_t count = frames * channels;
    std::size_t from =
        historyEnd >= count ? historyEnd - count : historyEnd + history.size() - count;
    std::uint8_t* out = buffer;
    const std::size_t sampleBytes = frameBytes / channels;
    while (count > 0) {
        const std::size_t n = std::min(count, history.size() - from);
        mixerConvert(history.data() + from, n, masterVolume, outputFormat.bitsPerSample, out);
        out += n * sampleBytes;
        from = (from + n) % history.size();
        count -= n;
    }
    return frames * frameBytes;
}

void mixerAdvance(std::size_t frames) {
    const std::lock_guard lock(kitMutex());
    while (frames > 0) {
        const std::size_t chunk = std::min(frames, kChunkFrames);
        renderChunk(chunk);
        frames -= chunk;
    }
}
