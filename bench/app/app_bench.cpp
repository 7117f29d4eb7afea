// The program's own cost: one main-loop pass in process, and the whole of vortelix-sim mixing
// sound through the intro and a minute of the main loop, against libopenmpt's own player
// rendering the same module for the same length.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/intro.h"
#include "app/lifecycle.h"
#include "app/main_loop.h"
#include "gfx/palette.h"
#include "host/sim/sim.h"
#include "input/keyboard.h"
#include "pc/timer.h"
#include "sound/devices.h"
#include "support/fixture_disk.h"
#include "support/sim_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr int kIntroFrames = 1028;
constexpr int kMainLoopSeconds = 60;
constexpr int kCreditsFrames = 3 * 255 + 200 + 128;

// One pass: the four readouts, a key (PgUp, which redraws the volume, and its break code on
// alternate passes) and a scroll step.
void BM_MainLoopPass(benchmark::State& state) {
    std::uint8_t keys[2] = {0x49, 0xC9};
    int i = 0;
    for (auto _ : state) {
        lastScanCode = keys[i++ & 1];
        mainLoopPass();
    }
}
BENCHMARK(BM_MainLoopPass);

// CPU seconds (user + system) a child process used, and its exit status.
double runForCpu(const std::vector<std::string>& command, const fs::path& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        fs::current_path(dir);
        // The exit page and any message are not the benchmark's output.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The disk the process benchmark plays: a copy of the demo disk when the build made one, else
// the fixture disk; either way with a Sound Blaster 16 configuration so the sound is mixed.
struct ProcessDisk {
    fs::path dir = makeTempDir();
    bool demo = false;
    ProcessDisk() {
        fs::path demoDisk = VORTELIX_DEMO_DISK;
        if (fs::exists(demoDisk / "VORTELIX.GFX") && fs::exists(demoDisk / "NEWS.MOD")) {
            for (const auto& entry : fs::directory_iterator(demoDisk)) {
                fs::copy(entry.path(), dir / entry.path().filename());
            }
            demo = true;
        } else {
            fixture::FixtureDisk disk;
            for (const auto& entry : fs::directory_iterator(disk.dir())) {
                fs::copy(entry.path(), dir / entry.path().filename());
            }
        }
        fs::remove(dir / "VORTELIX.CFG");
        fixture::writeConfig((dir / "VORTELIX.CFG").string(), fixture::SoundChoice::SoundBlaster16);
    }
    ~ProcessDisk() { fs::remove_all(dir); }
};

void BM_SimProcessAgainstOpenmpt(benchmark::State& state) {
    ProcessDisk disk;
    const int closeTick = kIntroFrames + static_cast<int>(kMainLoopSeconds * kDisplayRefreshHz);
    const int totalFrames = closeTick + kCreditsFrames;
    const double seconds = totalFrames / kDisplayRefreshHz;
    double simCpu = 0;
    double openmptCpu = 0;
    for (auto _ : state) {
        simCpu += runForCpu({VORTELIX_SIM_PATH, "--frames", std::to_string(closeTick), "--wav",
                             (disk.dir / "out.wav").string()},
                            disk.dir);
        // The same module, the same length, format and resampling (the disk's Sound Blaster
        // takes the nearest sample point), through libopenmpt's own player.
        openmptCpu +=
            runForCpu({"openmpt123", "--quiet", "--render", "--force", "--no-float", "--filter",
                       std::to_string(soundDevices[kDeviceSoundBlaster].interpolationTaps),
                       "--samplerate", "44100", "--repeat", "-1", "--end-time",
                       std::to_string(static_cast<int>(seconds + 0.5)), "NEWS.MOD"},
                      disk.dir);
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["sim_cpu_s"] = simCpu / n;
    state.counters["openmpt_cpu_s"] = openmptCpu / n;
    state.counters["ratio"] = openmptCpu > 0 ? simCpu / openmptCpu : 0;
    state.counters["audio_s"] = seconds;
    state.counters["demo_disk"] = disk.demo ? 1 : 0;
    if (simCpu < 0 || openmptCpu < 0) {
        state.SkipWithError("a child process failed");
    }
}
BENCHMARK(BM_SimProcessAgainstOpenmpt)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// Runs inside the headless host: start-up on the fixture disk, the main screen drawn, then the
// benchmarks; the orderly shutdown after.
void benchProgram() {
    startUp();
    drawMainScreen();
    setPalette(mainPalette);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shutDown();
    runFinished = 1;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Static, so the exit that ends the host's run removes it.
    static fixture::FixtureDisk disk;
    fs::current_path(disk.dir());
    char* simArgv[] = {argv[0], nullptr};
    simMain(1, simArgv, benchProgram);
}
