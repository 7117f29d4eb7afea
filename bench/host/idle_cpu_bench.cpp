// Whole-process CPU per second of idle frames, measured with the child's own rusage: the real
// host on a virtual X server (a still screen, and vortelix on its main screen), and the headless
// host (per simulated second). Each figure is the difference of a short and a long run, so the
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
// The intro lasts 1,028 frames (17.2 s); from 22 s on, vortelix sits on its main screen.
constexpr auto kMainScreenFrom = 22s;
constexpr auto kMeasured = 10s;

VirtualServer& server() {
    static VirtualServer instance;
    static bool started = instance.start();
    (void)started;
    return instance;
}

// Runs vortelix until `after` past the window's appearance, then ends it with SIGTERM.
std::optional<double> vortelixCpuSeconds(const fs::path& disk, std::chrono::seconds after) {
    ChildRun run;
    if (!run.start(VORTELIX_PATH, "", disk, server().display()) ||
        waitForVortelixWindow(server().display(), kWindowTimeout).empty()) {
        return std::nullopt;
    }
    std::this_thread::sleep_for(after);
    run.signal(SIGTERM);
    const std::optional<ChildExit> exit = run.wait(kExitTimeout);
    if (!exit || exit->status != 0) {
        return std::nullopt;
    }
    return exit->cpuSeconds;
}

std::optional<double> childCpuSeconds(const std::string& program, const std::string& arguments,
                                      const fs::path& directory, const std::string& display) {
    ChildRun run;
    if (!run.start(program, arguments, directory, display)) {
        return std::nullopt;
    }
    const std::optional<ChildExit> exit = run.wait(kExitTimeout);
    if (!exit || exit->status != 0) {
        return std::nullopt;
    }
    return exit->cpuSeconds;
}

bool haveDisk() {
    return fs::exists(fs::path(VORTELIX_DISK_DIR) / "VORTELIX.GFX");
}

void report(benchmark::State& state, double cpuSeconds, double seconds) {
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpuSeconds / seconds;
    state.counters["measured_s"] = seconds;
}

void realHostMainScreen(benchmark::State& state) {
    if (!haveDisk() || server().display().empty()) {
        state.SkipWithError("needs the demo disk, Xvfb and xdotool");
        return;
    }
    for (auto _ : state) {
        DiskCopy disk(VORTELIX_DISK_DIR);
        const auto shorter = vortelixCpuSeconds(disk.path(), kMainScreenFrom);
        const auto longer = vortelixCpuSeconds(disk.path(), kMainScreenFrom + kMeasured);
        if (!shorter || !longer) {
            state.SkipWithError("vortelix did not run to a normal end");
            return;
        }
        report(state, *longer - *shorter, double(kMeasured.count()));
    }
}
BENCHMARK(realHostMainScreen)->Iterations(1)->Unit(benchmark::kSecond);

void realHostStillScreen(benchmark::State& state) {
    if (server().display().empty()) {
        state.SkipWithError("needs Xvfb");
        return;
    }
    constexpr int kShortFrames = 120;
    constexpr int kLongFrames = 720;
    for (auto _ : state) {
        const fs::path directory = fs::temp_directory_path();
        const auto shorter = childCpuSeconds(STILL_SCREEN_PATH, std::to_string(kShortFrames),
                                             directory, server().display());
        const auto longer = childCpuSeconds(STILL_SCREEN_PATH, std::to_string(kLongFrames),
                                            directory, server().display());
        if (!shorter || !longer) {
            state.SkipWithError("the still screen did not run");
            return;
        }
        report(state, *longer - *shorter, (kLongFrames - kShortFrames) / kFramesPerSecond);
    }
}
BENCHMARK(realHostStillScreen)->Iterations(1)->Unit(benchmark::kSecond);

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
        const auto shorter = childCpuSeconds(
            VORTELIX_SIM_PATH, "--frames " + std::to_string(kShortFrames), disk.path(), "");
        const auto longer = childCpuSeconds(
            VORTELIX_SIM_PATH, "--frames " + std::to_string(kLongFrames), disk.path(), "");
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
