// Presenting one frame on the real host: the DAC conversion and texture upload of the rows that
// changed, or their drawing into window pixels, against a plain memcpy of the same bytes. SDL uses
// the display in DISPLAY, or its dummy driver without one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/sdl/video/renderer_presenter.h"
#include "host/sdl/video/surface_presenter.h"
#include "host/shared/screen_converter.h"
#include "host/shared/viewport.h"

namespace {

struct Renderer {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    PixelLayout layout = PixelLayout::Argb8888;
    std::string name;

    Renderer() {
        const char* display = std::getenv("DISPLAY");
        if ((display == nullptr || *display == '\0') && std::getenv("SDL_VIDEODRIVER") == nullptr) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        }
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            return;
        }
        window =
            SDL_CreateWindow("Vortelix bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             kScreenWidth, kScreenHeight, SDL_WINDOW_HIDDEN);
        renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr; // no vsync
        if (renderer == nullptr) {
            return;
        }
        layout = textureLayoutFor(renderer);
        texture = SDL_CreateTexture(renderer,
                                    layout == PixelLayout::Abgr8888 ? SDL_PIXELFORMAT_ABGR8888
                                                                    : SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        name = std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name;
    }
};

Renderer& renderer() {
    static Renderer instance;
    return instance;
}

struct Frame {
    std::vector<std::uint8_t> video = std::vector<std::uint8_t>(kVideoMemoryBytes, 0);
    std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(kDacBytes, 0);
    Frame() {
        for (std::size_t i = 0; i < std::size_t{kScreenWidth} * kScreenHeight; ++i) {
            video[i] = std::uint8_t(i * 7 / 640);
        }
        for (std::size_t i = 0; i < kDacBytes; ++i) {
            dac[i] = std::uint8_t(i % 64);
        }
    }
};

// One present's work when `rows` rows changed: compare, convert through the DAC, upload.
void convertAndUpload(benchmark::State& state) {
    Renderer& target = renderer();
    if (target.texture == nullptr) {
        state.SkipWithError("SDL cannot make a texture here");
        return;
    }
    const int rows = int(state.range(0));
    Frame frame;
    ScreenConverter converter;
    converter.setLayout(target.layout);
    converter.update(frame.video.data(), frame.video.size(), kScreenWidth, frame.dac.data());
    std::uint8_t marker = 0;
    for (auto _ : state) {
        ++marker;
        for (int row = 0; row < rows; ++row) {
            frame.video[std::size_t(row) * kScreenWidth + 320] = marker;
        }
        const auto& runs = converter.update(frame.video.data(), frame.video.size(), kScreenWidth,
                                            frame.dac.data());
        textureUploadRows(target.texture, converter, runs);
        benchmark::DoNotOptimize(runs.data());
    }
    state.SetLabel(target.name);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * rows *
                            std::int64_t(ScreenConverter::kPixelPitchBytes));
}
BENCHMARK(convertAndUpload)->Arg(480)->Arg(1)->Unit(benchmark::kMicrosecond);

// The conversion alone, without the upload.
void convertOnly(benchmark::State& state) {
    const int rows = int(state.range(0));
    Frame frame;
    ScreenConverter converter;
    converter.update(frame.video.data(), frame.video.size(), kScreenWidth, frame.dac.data());
    std::uint8_t marker = 0;
    for (auto _ : state) {
        ++marker;
        for (int row = 0; row < rows; ++row) {
            frame.video[std::size_t(row) * kScreenWidth + 320] = marker;
        }
        const auto& runs = converter.update(frame.video.data(), frame.video.size(), kScreenWidth,
                                            frame.dac.data());
        benchmark::DoNotOptimize(runs.data());
    }
}
BENCHMARK(convertOnly)->Arg(480)->Arg(1)->Unit(benchmark::kMicrosecond);

// A fade step: the DAC changed, so every row is converted again and uploaded.
void convertAndUploadAfterDacChange(benchmark::State& state) {
    Renderer& target = renderer();
    if (target.texture == nullptr) {
        state.SkipWithError("SDL cannot make a texture here");
        return;
    }
    Frame frame;
    ScreenConverter converter;
    converter.setLayout(target.layout);
    for (auto _ : state) {
        frame.dac[0] = std::uint8_t((frame.dac[0] + 1) & 0x3F);
        const auto& runs = converter.update(frame.video.data(), frame.video.size(), kScreenWidth,
                                            frame.dac.data());
        textureUploadRows(target.texture, converter, runs);
        benchmark::DoNotOptimize(runs.data());
    }
    state.SetLabel(target.name);
}
BENCHMARK(convertAndUploadAfterDacChange)->Unit(benchmark::kMicrosecond);

// Nothing changed: what every idle frame costs before deciding not to present.
void compareUnchanged(benchmark::State& state) {
    Frame frame;
    ScreenConverter converter;
    converter.update(frame.video.data(), frame.video.size(), kScreenWidth, frame.dac.data());
    for (auto _ : state) {
        const auto& runs = converter.update(frame.video.data(), frame.video.size(), kScreenWidth,
                                            frame.dac.data());
        benchmark::DoNotOptimize(runs.data());
    }
}
BENCHMARK(compareUnchanged)->Unit(benchmark::kMicrosecond);

// A window's pixels in memory at 2x, as the surface presenter draws into them.
struct WindowPixels {
    std::vector<std::uint32_t> pixels =
        std::vector<std::uint32_t>(std::size_t{2 * kScreenWidth} * 2 * kScreenHeight);
    PixelTarget target{reinterpret_cast<std::uint8_t*>(pixels.data()), 2 * kScreenWidth,
                       2 * kScreenHeight, 2 * kScreenWidth * 4};
    ViewportRect fit = fitScreen(target.width, target.height);
    std::vector<SDL_Rect> changed;
};

// Without a GPU: the rows that changed converted and drawn at 2x into window pixels in memory.
void convertAndDrawAtTwiceTheSize(benchmark::State& state) {
    const int rows = int(state.range(0));
    Frame frame;
    ScreenConverter converter;
    converter.update(frame.video.data(), frame.video.size(), kScreenWidth, frame.dac.data());
    WindowPixels window;
    std::uint8_t marker = 0;
    for (auto _ : state) {
        ++marker;
        for (int row = 0; row < rows; ++row) {
            frame.video[std::size_t(row) * kScreenWidth + 320] = marker;
        }
        const auto& runs = converter.update(frame.video.data(), frame.video.size(), kScreenWidth,
                                            frame.dac.data());
        window.changed.clear();
        targetDrawRows(window.target, window.fit, converter.pixels(), runs, window.changed);
        benchmark::DoNotOptimize(window.pixels.data());
    }
}
BENCHMARK(convertAndDrawAtTwiceTheSize)->Arg(480)->Arg(16)->Arg(1)->Unit(benchmark::kMicrosecond);

// The main screen while a line types: each letter turns the nine colours of the text ramp, which
// the song titles and readout labels show in about a fifth of the pixels of a hundred rows.
struct RampScreen : Frame {
    static constexpr int kRampFirst = 80;
    static constexpr int kRampSize = 9;
    RampScreen() {
        std::fill(video.begin(), video.end(), std::uint8_t{16});
        for (int line = 0; line < 7; ++line) {
            for (int row = 105 + line * 40; row < 105 + line * 40 + 15; ++row) {
                for (int x = 80; x < 560; ++x) {
                    const bool letters = x < 300 || x >= 370;
                    if (letters && (x * 7 + row * 3) % 5 == 0) {
                        video[std::size_t(row) * kScreenWidth + std::size_t(x)] =
                            std::uint8_t(kRampFirst + (row - 105) % kRampSize);
                    }
                }
            }
        }
    }
    void turnRamp() {
        std::uint8_t* ramp = dac.data() + kRampFirst * 3;
        std::rotate(ramp, ramp + 3, ramp + kRampSize * 3);
    }
};

// The ramp turned: converting the rows that show it and drawing them at 2x into window pixels.
void turnTextRampAndDrawAtTwiceTheSize(benchmark::State& state) {
    RampScreen frame;
    ScreenConverter converter;
    converter.update(frame.video.data(), frame.video.size(), kScreenWidth, frame.dac.data());
    WindowPixels window;
    const bool draw = state.range(0) != 0;
    for (auto _ : state) {
        frame.turnRamp();
        const auto& runs = converter.update(frame.video.data(), frame.video.size(), kScreenWidth,
                                            frame.dac.data(), {0, 0});
        if (draw) {
            window.changed.clear();
            targetDrawRows(window.target, window.fit, converter, runs, window.changed);
        }
        benchmark::DoNotOptimize(window.pixels.data());
    }
}
BENCHMARK(turnTextRampAndDrawAtTwiceTheSize)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same number of bytes as the upload of `rows` converted rows, copied with memcpy.
void memcpyOfTheSameBytes(benchmark::State& state) {
    const std::size_t bytes = std::size_t(state.range(0)) * ScreenConverter::kPixelPitchBytes;
    std::vector<std::uint8_t> source(bytes, 1);
    std::vector<std::uint8_t> destination(bytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(memcpyOfTheSameBytes)->Arg(480)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole present of a full change: upload, then draw to the window and show it (no vsync).
void presentFullFrame(benchmark::State& state) {
    Renderer& target = renderer();
    if (target.texture == nullptr) {
        state.SkipWithError("SDL cannot make a texture here");
        return;
    }
    Frame frame;
    ScreenConverter converter;
    converter.setLayout(target.layout);
    for (auto _ : state) {
        frame.dac[0] = std::uint8_t((frame.dac[0] + 1) & 0x3F);
        const auto& runs = converter.update(frame.video.data(), frame.video.size(), kScreenWidth,
                                            frame.dac.data());
        textureUploadRows(target.texture, converter, runs);
        SDL_RenderClear(target.renderer);
        SDL_RenderCopy(target.renderer, target.texture, nullptr, nullptr);
        SDL_RenderPresent(target.renderer);
    }
    state.SetLabel(target.name);
}
BENCHMARK(presentFullFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
