// Drawing the window's text mode: the whole exit page (a text mode set, a new layout), and what a
// cursor blink costs (its row only), against a plain copy of the 640x480 pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "data/exit_page.h"
#include "host/shared/text_screen.h"

namespace {

void wholePage(benchmark::State& state) {
    TextRenderer renderer;
    const TextPicture picture{exitPage.data(), 23, 0, true};
    for (auto _ : state) {
        renderer.invalidate();
        benchmark::DoNotOptimize(renderer.update(picture).size());
    }
}
BENCHMARK(wholePage);

void cursorBlink(benchmark::State& state) {
    TextRenderer renderer;
    TextPicture picture{exitPage.data(), 23, 0, true};
    renderer.update(picture);
    for (auto _ : state) {
        picture.cursorShown = !picture.cursorShown;
        benchmark::DoNotOptimize(renderer.update(picture).size());
    }
}
BENCHMARK(cursorBlink);

void unchangedPage(benchmark::State& state) {
    TextRenderer renderer;
    const TextPicture picture{exitPage.data(), 23, 0, true};
    renderer.update(picture);
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer.update(picture).size());
    }
}
BENCHMARK(unchangedPage);

void copyOfThePixels(benchmark::State& state) {
    std::vector<std::uint32_t> from(std::size_t(kScreenWidth) * kScreenHeight, 0xFF0000AAu);
    std::vector<std::uint32_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof from[0]);
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(copyOfThePixels);

} // namespace

BENCHMARK_MAIN();
