// Whole-process CPU per second of idle frames: the real host on a virtual X server (vortelix on
// its main screen, and a still screen), sampled from the running child over ten seconds, with
// the X server's own CPU beside it, as the program chooses to draw and with the OpenGL renderer
// asked for (on Xvfb, Mesa's software rasterizer); and the headless host per simulated second,
// from the rusage of two runs of different lengths, so the start and the end of a run cancel out.
#include <benchmark/benchmark.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pc/timer.h"
#include "real_host_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 60s;
constexpr auto kExitTimeout = 120s;
constexpr auto kMeasured = 10s;

VirtualServer& server() {
    static VirtualServer instance;
    static bool started = instance.start();
    (void)started;
    return instance;
}

bool haveDisk() {
    return fs::exists(fs::path(VORTELIX_DISK_DIR) / "VORTELIX.GFX");
}

void report(benchmark::State& state, double cpuSeconds, double seconds) {
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpuSeconds / seconds;
    state.counters["measured_s"] = seconds;
}

struct SteadyCpu {
    double program = 0; // seconds of CPU, the program's whole process
    double server = 0;  // and the X server's, which copies what the program sends it
};

// Waits `settle` after the window appeared, measures the CPU of the next ten seconds, then ends
// the run with SIGTERM; nothing when the run did not go so.
std::optional<SteadyCpu> steadyCpuSeconds(ChildRun& run, std::chrono::seconds settle) {
    if (waitForVortelixWindow(server().display(), kWindowTimeout).empty()) {
        return std::nullopt;
    }
    std::this_thread::sleep_for(settle);
    const std::optional<double> before = run.cpuSecondsSoFar();
    const std::optional<double> serverBefore = processCpuSeconds(server().pid());
    std::this_thread::sleep_for(kMeasured);
    const std::optional<double> after = run.cpuSecondsSoFar();
    const std::optional<double> serverAfter = processCpuSeconds(server().pid());
    run.signal(SIGTERM);
    const std::optional<ChildExit> exit = run.wait(kExitTimeout);
    if (!before || !after || !serverBefore || !serverAfter || !exit || exit->status != 0) {
        return std::nullopt;
    }
    return SteadyCpu{*after - *before, *serverAfter - *serverBefore};
}

void reportSteady(benchmark::State& state, const SteadyCpu& cpu) {
    const double seconds = double(kMeasured.count());
    report(state, cpu.program, seconds);
    state.counters["x_server_cpu_percent"] = 100.0 * cpu.server / seconds;
}

// SDL_RENDER_DRIVER for the run: "" lets the program choose (the window surface without a GPU).
std::vector<std::pair<std::string, std::string>> rendererEnvironment(const char* driver) {
    if (*driver == '\0') {
        return {};
    }
    return {{"SDL_RENDER_DRIVER", driver}};
}

void realHostMainScreen(benchmark::State& state, const char* renderDriver) {
    if (!haveDisk() || server().display().empty()) {
        state.SkipWithError("needs the demo disk, Xvfb and xdotool");
        return;
    }
    // The intro lasts 1,028 frames (17.2 s); from 22 s on, vortelix sits on its main screen,
    // where the scroll text types a glyph a frame and the readouts change.
    constexpr auto kMainScreenFrom = 22s;
    for (auto _ : state) {
        DiskCopy disk(VORTELIX_DISK_DIR);
        ChildRun run;
        if (!run.start(VORTELIX_PATH, "", disk.path(), server().display(),
                       rendererEnvironment(renderDriver))) {
            state.SkipWithError("vortelix did not start");
            return;
        }
        const std::optional<SteadyCpu> cpu = steadyCpuSeconds(run, kMainScreenFrom);
        if (!cpu) {
            state.SkipWithError("vortelix did not run to a normal end");
            return;
        }
        reportSteady(state, *cpu);
    }
}
BENCHMARK_CAPTURE(realHostMainScreen, chosen, "")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(realHostMainScreen, opengl_renderer, "opengl")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void realHostStillScreen(benchmark::State& state, const char* renderDriver) {
    if (server().display().empty()) {
        state.SkipWithError("needs Xvfb and xdotool");
        return;
    }
    for (auto _ : state) {
        ChildRun run;
        if (!run.start(STILL_SCREEN_PATH, "6000", fs::temp_directory_path(), server().display(),
                       rendererEnvironment(renderDriver))) {
            state.SkipWithError("the still screen did not start");
            return;
        }
        const std::optional<SteadyCpu> cpu = steadyCpuSeconds(run, 3s);
        if (!cpu) {
            state.SkipWithError("the still screen did not run to a normal end");
            return;
        }
        reportSteady(state, *cpu);
    }
}
BENCHMARK_CAPTURE(realHostStillScreen, chosen, "")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(realHostStillScreen, opengl_renderer, "opengl")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

std::optional<double> simCpuSeconds(const fs::path& disk, int frames) {
    ChildRun run;
    if (!run.start(VORTELIX_SIM_PATH, "--frames " + std::to_string(frames), disk, "")) {
        return std::nullopt;
    }
    const std::optional<ChildExit> exit = run.wait(kExitTimeout);
    if (!exit || exit->status != 0) {
        return std::nullopt;
    }
    return exit->cpuSeconds;
}

void simHostMainScreen(benchmark::State& state) {
    if (!haveDisk()) {
        state.SkipWithError("needs the demo disk");
        return;
    }
    // Both runs hold the intro and, after --frames, the credits; only main-screen frames differ.
    constexpr int kShortFrames = 1500;
    constexpr int kLongFrames = 4500;
    for (auto _ : state) {
        DiskCopy disk(VORTELIX_DISK_DIR);
        const std::optional<double> shorter = simCpuSeconds(disk.path(), kShortFrames);
        const std::optional<double> longer = simCpuSeconds(disk.path(), kLongFrames);
        if (!shorter || !longer) {
            state.SkipWithError("vortelix-sim did not run to a normal end");
            return;
        }
        report(state, *longer - *shorter, (kLongFrames - kShortFrames) / kDisplayRefreshHz);
    }
}
BENCHMARK(simHostMainScreen)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
