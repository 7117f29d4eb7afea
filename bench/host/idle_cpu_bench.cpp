// Whole-process CPU per second of idle frames: the real host on a virtual X server (vortelix on
// its main screen, and a still screen), sampled from the running child over ten seconds; and the
// headless host per simulated second, from the rusage of two runs of different lengths, so the
// start and the end of a run cancel out.
#include <benchmark/benchmark.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "real_host_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kFramesPerSecond = 59.94;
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

// Waits `settle` after the window appeared, measures the CPU of the next ten seconds, then ends
// the run with SIGTERM; nothing when the run did not go so.
std::optional<double> steadyCpuSeconds(ChildRun& run, std::chrono::seconds settle) {
    if (waitForVortelixWindow(server().display(), kWindowTimeout).empty()) {
        return std::nullopt;
    }
    std::this_thread::sleep_for(settle);
    const std::optional<double> before = run.cpuSecondsSoFar();
    std::this_thread::sleep_for(kMeasured);
    const std::optional<double> after = run.cpuSecondsSoFar();
    run.signal(SIGTERM);
    const std::optional<ChildExit> exit = run.wait(kExitTimeout);
    if (!before || !after || !exit || exit->status != 0) {
        return std::nullopt;
    }
    return *after - *before;
}

void realHostMainScreen(benchmark::State& state) {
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
        if (!run.start(VORTELIX_PATH, "", disk.path(), server().display())) {
            state.SkipWithError("vortelix did not start");
            return;
        }
        const std::optional<double> cpu = steadyCpuSeconds(run, kMainScreenFrom);
        if (!cpu) {
            state.SkipWithError("vortelix did not run to a normal end");
            return;
        }
        report(state, *cpu, double(kMeasured.count()));
    }
}
BENCHMARK(realHostMainScreen)->Iterations(1)->Unit(benchmark::kSecond);

void realHostStillScreen(benchmark::State& state) {
    if (server().display().empty()) {
        state.SkipWithError("needs Xvfb and xdotool");
        return;
    }
    for (auto _ : state) {
        ChildRun run;
        if (!run.start(STILL_SCREEN_PATH, "6000", fs::temp_directory_path(), server().display())) {
            state.SkipWithError("the still screen did not start");
            return;
        }
        const std::optional<double> cpu = steadyCpuSeconds(run, 3s);
        if (!cpu) {
            state.SkipWithError("the still screen did not run to a normal end");
            return;
        }
        report(state, *cpu, double(kMeasured.count()));
    }
}
BENCHMARK(realHostStillScreen)->Iterations(1)->Unit(benchmark::kSecond);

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
        report(state, *longer - *shorter, (kLongFrames - kShortFrames) / kFramesPerSecond);
    }
}
BENCHMARK(simHostMainScreen)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
