// What one display frame of sound costs: the mixer for a card, the silent playback of No Sound,
// and loading a module at a song change.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "pc/timer.h"
#include "sound/kit.h"
#include "sound/player_load.h"
#include "support/mod_writer.h"

namespace {

// A module packaged by Debian when it is there (real patterns and samples), else a synthetic one.
std::vector<std::uint8_t> moduleImage() {
    const std::filesystem::path packaged = "/usr/share/games/freedroid/sound/dreamfish-sanxion.mod";
    std::ifstream file(packaged, std::ios::binary);
    if (file) {
        // The iterators don't convert to bytes, so the braces select the range constructor and the
        // vector receives the whole file.
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    return buildMod({.channels = 8, .orders = {0, 1, 2, 3}, .sampleBytes = 8192});
}

// Gives null both when the image is refused and when the module can't be started, so callers have
// one test to make. On success the caller owns the module and ends with moduleFree.
ModuleHandle playing(const std::vector<std::uint8_t>& image) {
    ModuleHandle module = nullptr;
    if (moduleFromImage(image.data(), image.size(), &module) != 0 || modulePlay(module, 0) != 0) {
        return nullptr;
    }
    return module;
}

// The three arguments are rate, channels and bits per sample, in the order of the AudioFormat
// fields.
void mixFrame(benchmark::State& state) {
    const AudioFormat format{static_cast<std::uint32_t>(state.range(0)),
                             static_cast<std::uint8_t>(state.range(1)),
                             static_cast<std::uint8_t>(state.range(2))};
    mixerSetFormat(format);
    const std::vector<std::uint8_t> image = moduleImage();
    ModuleHandle module = playing(image);
    if (module == nullptr) {
        state.SkipWithError("module did not load");
        return;
    }
    // The cast drops any fraction of a sample frame before the multiplication, so the buffer
    // always holds whole sample frames: 4 bytes each for 16-bit stereo, 1 byte for 8-bit mono.
    const auto frameBytes = static_cast<std::size_t>(format.rateHz / kDisplayRefreshHz) *
                            format.channels * format.bitsPerSample / 8;
    std::vector<std::uint8_t> buffer(frameBytes);
    // The module isn't restarted between passes, so successive passes mix successive stretches of
    // the song and the result is an average over them.
    for (auto _ : state) {
        mixerFill(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    moduleFree(module);
}
BENCHMARK(mixFrame)->Args({44100, 2, 16})->Args({22050, 1, 8})->Args({48000, 2, 16});

// The player's floats at the master volume into the output format, a frame of 44,100 Hz stereo.
void convertFrame(benchmark::State& state) {
    // Counts single floats, not stereo pairs: 1472 is 736 pairs.
    constexpr std::size_t kSamples = 1472;
    std::vector<float> samples(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) {
        // The remainder runs from 0 to 199, so values lie between -1.11 and 1.1. The cast to int
        // comes before the subtraction because an unsigned 0 - 100 would wrap to a huge number.
        samples[i] = float(int(i * 37 % 200) - 100) / 90.0f; // some past full scale
    }
    const auto bits = static_cast<std::uint8_t>(state.range(0));
    // 2944 bytes for 16-bit output, 1472 for 8-bit.
    std::vector<std::uint8_t> out(kSamples * bits / 8);
    for (auto _ : state) {
        mixerConvert(samples.data(), kSamples, 48, bits, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(convertFrame)->Arg(16)->Arg(8);

// Moves the song on by the same time per pass as mixFrame does, but by a count of sample frames
// and with no output buffer.
void noSoundFrame(benchmark::State& state) {
    const auto rateHz = static_cast<std::uint32_t>(state.range(0));
    mixerSetFormat(AudioFormat{rateHz, 1, 16});
    const std::vector<std::uint8_t> image = moduleImage();
    ModuleHandle module = playing(image);
    if (module == nullptr) {
        state.SkipWithError("module did not load");
        return;
    }
    const auto frames = static_cast<std::size_t>(rateHz / kDisplayRefreshHz);
    for (auto _ : state) {
        mixerAdvance(frames);
    }
    moduleFree(module);
}
BENCHMARK(noSoundFrame)->Arg(44100)->Arg(8000);

void loadModule(benchmark::State& state) {
    // Read before the loop, so file access stays out of the timing; what is measured is building
    // the module from memory and freeing it.
    const std::vector<std::uint8_t> image = moduleImage();
    for (auto _ : state) {
        // Each pass starts from a null handle and frees its module, so no modules pile up however
        // many passes are run.
        ModuleHandle module = nullptr;
        if (moduleFromImage(image.data(), image.size(), &module) != 0) {
            state.SkipWithError("module did not load");
            return;
        }
        moduleFree(module);
    }
}
BENCHMARK(loadModule);

} // namespace

BENCHMARK_MAIN();
