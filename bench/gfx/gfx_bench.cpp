// Each drawing operation at the size the screens use, next to memset/memcpy of the same bytes
// (the floor any drawing into memory has to pay).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/blit.h"
#include "gfx/display.h"
#include "gfx/palette.h"
#include "pc/adapter.h"

namespace {

constexpr std::size_t kScreenBytes = 640 * 480;

void startDisplay() {
    static const bool ready = [] {
        adapterConfigure(AdapterParameters{});
        return vesaSetMode(0x101) == 1;
    }();
    if (!ready) {
        std::abort();
    }
}

std::vector<std::uint8_t> imageRecord(std::uint16_t w, std::uint16_t h) {
    std::vector<std::uint8_t> record(4 + std::size_t{w} * h);
    record[0] = static_cast<std::uint8_t>(w);
    record[2] = static_cast<std::uint8_t>(h);
    for (std::size_t i = 4; i < record.size(); ++i) {
        record[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 0 : i * 37); // a fifth is the key 0
    }
    return record;
}

void floorMemset(benchmark::State& state) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)));
    std::uint8_t colour = 0;
    for (auto _ : state) {
        std::memset(bytes.data(), ++colour, bytes.size());
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void floorMemcpy(benchmark::State& state) {
    std::vector<std::uint8_t> from(static_cast<std::size_t>(state.range(0)), 3);
    std::vector<std::uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The screen cleared before the main screen and the credits: crosses into banks 1 to 4.
void fullScreenFill(benchmark::State& state) {
    startDisplay();
    std::uint8_t colour = 0;
    for (auto _ : state) {
        fillRect(0, 0, 640, 480, ++colour);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kScreenBytes));
}

// A song button, placed across the bank boundary of row 102 (the worst case: two selections).
void buttonDraw(benchmark::State& state) {
    startDisplay();
    std::vector<std::uint8_t> button = imageRecord(44, 32);
    for (auto _ : state) {
        drawImage(240, 90, reinterpret_cast<const Image*>(button.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 44 * 32);
}

// One 16-pixel glyph of the scroll text, keyed on 0.
void glyphDraw(benchmark::State& state) {
    startDisplay();
    std::vector<std::uint8_t> glyph = imageRecord(16, 16);
    for (auto _ : state) {
        drawImageKeyed(300, 440, 0, reinterpret_cast<const Image*>(glyph.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 16 * 16);
}

// One step of a fade: all 768 DAC bytes through the ports.
void fadeStep(benchmark::State& state) {
    Palette palette;
    for (std::size_t i = 0; i < sizeof palette.rgb; ++i) {
        palette.rgb[i] = static_cast<std::uint8_t>(i);
    }
    for (auto _ : state) {
        palette.rgb[0] = static_cast<std::uint8_t>(palette.rgb[0] + 4);
        setPalette(&palette);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 768);
}

// The scroll line's erase: one row of 600 pixels.
void eraseLine(benchmark::State& state) {
    startDisplay();
    for (auto _ : state) {
        drawHLine(20, 455, 600, 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 600);
}

// A column of the intro's wipe: 84 pixels from row 200.
void wipeColumn(benchmark::State& state) {
    startDisplay();
    std::uint16_t x = 0;
    for (auto _ : state) {
        drawVLine(x, 200, 84, 255);
        x = static_cast<std::uint16_t>((x + 1) % 640);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 84);
}

// One bank change: windows A and B through the adapter's window function. Every crossing and
// every first access in another bank pays this.
void bankChange(benchmark::State& state) {
    startDisplay();
    std::uint16_t bank = 0;
    for (auto _ : state) {
        bank ^= 1;
        selectBank(bank);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(bankChange);
BENCHMARK(fullScreenFill);
BENCHMARK(floorMemset)->Name("memset/307200")->Arg(kScreenBytes);
BENCHMARK(buttonDraw);
BENCHMARK(floorMemcpy)->Name("memcpy/1408")->Arg(44 * 32);
BENCHMARK(glyphDraw);
BENCHMARK(floorMemcpy)->Name("memcpy/256")->Arg(16 * 16);
BENCHMARK(fadeStep);
BENCHMARK(floorMemcpy)->Name("memcpy/768")->Arg(768);
BENCHMARK(eraseLine);
BENCHMARK(floorMemset)->Name("memset/600")->Arg(600);
BENCHMARK(wipeColumn);
BENCHMARK(floorMemset)->Name("memset/84")->Arg(84);

BENCHMARK_MAIN();
