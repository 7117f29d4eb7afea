#pragma once
// The host's audio output as the sound kit's devices use it.
#include <cstddef>
#include <cstdint>

struct AudioFormat {
    std::uint32_t rateHz = 44100;
    std::uint8_t channels = 2;       // 1 or 2
    std::uint8_t bitsPerSample = 16; // 8 (unsigned) or 16 (signed, little-endian)

    // The bytes of one sample frame: a sample for each channel.
    constexpr std::size_t frameBytes() const {
        return std::size_t{channels} * ((std::size_t{bitsPerSample} + 7) / 8);
    }
    friend constexpr bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// Fills bytes of interleaved samples; called from the host's audio thread (real host) or
// once per frame from hostIdle (headless host).
using AudioCallback = void (*)(std::uint8_t* buffer, std::size_t bytes);
// Gives the last bytes the callback gave once more, mixed as the sound is now (its volume), at the
// start of buffer; returns how many it gave, fewer where less was mixed since the output opened.
using AudioRemix = std::size_t (*)(std::uint8_t* buffer, std::size_t bytes);
