#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/sim/capture.h"
#include "host/sim/sim.h"
#include "host/sim/state.h"
#include "pc/disk_folder.h"
#include "pc/process.h"
#include "pc/trace.h"
#include "vortelix_version.h"

namespace {

constexpr int kBadOptionsStatus = 2;
constexpr int kHostFailureStatus = 3;
constexpr int kVideoFailureStatus = 1;
bool videoFailed = false;

void writeTraceLine(const std::string& event) {
    SimState& sim = simState();
    if (sim.trace == nullptr) {
        return;
    }
    std::fprintf(sim.trace, "%llu %s\n", static_cast<unsigned long long>(sim.tick), event.c_str());
    std::fflush(sim.trace); // every line is there even when the process ends abruptly
}

// The trace file's descriptor, for the halt's line from signal context.
int traceDescriptor = -1;

// Writes the digits of value at the end of the room before end; gives where they start.
char* digitsBefore(char* end, unsigned long long value) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

// "T exit STATUS" by one write(2): the trace's stdio lock may be held by whatever the signal
// interrupted, and every earlier line is already flushed.
void writeHaltLine(int status) {
    if (traceDescriptor < 0) {
        return;
    }
    char line[64];
    char* end = line + sizeof line;
    *--end = '\n';
    const bool negative = status < 0;
    end = digitsBefore(end, negative ? 0ull - static_cast<unsigned long long>(status)
                                     : static_cast<unsigned long long>(status));
    if (negative) {
        *--end = '-';
    }
    static constexpr char kExit[] = " exit ";
    end -= sizeof kExit - 1;
    for (std::size_t i = 0; i + 1 < sizeof kExit; ++i) {
        end[i] = kExit[i];
    }
    end = digitsBefore(end, simState().tick);
    (void)!write(traceDescriptor, end, static_cast<std::size_t>(line + sizeof line - end));
}

// Runs after the program's own exit routines and before the PC's text page.
void simExitRoutine() {
    SimState& sim = simState();
    if (!sim.options.textFile.empty() && !writeTextFile(sim.options.textFile)) {
        std::fprintf(stderr, "vortelix-sim: cannot write %s\n", sim.options.textFile.c_str());
    }
    if (sim.wav.isOpen() && !sim.wav.close(sim.wavFormat)) {
        std::fprintf(stderr, "vortelix-sim: cannot write %s\n", sim.options.wavFile.c_str());
    }
    if (sim.progress != nullptr) {
        sim.progress->end();
    }
    int status = processExitStatus();
    const bool videoFailsNow = !videoFailed && sim.video.good() && !sim.video.finish();
    if (videoFailsNow) {
        std::fprintf(stderr, "vortelix-sim: %s\n", sim.video.error().c_str());
        status = kVideoFailureStatus;
    }
    writeTraceLine("exit " + std::to_string(status));
    if (sim.trace != nullptr) {
        traceDescriptor = -1;
        std::fclose(sim.trace);
        sim.trace = nullptr;
    }
    if (videoFailsNow) {
        videoFailed = true;
        processExit(kVideoFailureStatus); // the routines still to run go on with this status
    }
}

[[noreturn]] void badOptions(const std::string& error) {
    std::fprintf(stderr, "vortelix-sim: %s\n%s", error.c_str(), simUsage());
    processExit(kBadOptionsStatus);
}

// The files the options name stay where the user started, whatever folder the disk is.
void startFolderPaths(SimOptions& options) {
    const auto fromHere = [](std::string& path) {
        if (!path.empty()) {
            path = std::filesystem::absolute(path).string();
        }
    };
    fromHere(options.traceFile);
    fromHere(options.wavFile);
    fromHere(options.textFile);
    fromHere(options.videoFile);
    for (SimCapture& capture : options.captures) {
        fromHere(capture.file);
    }
}

} // namespace

SimState& simState() {
    static SimState state;
    return state;
}

void simFail(const char* message, const char* detail) {
    std::fprintf(stderr, "vortelix-sim: %s%s\n", message, detail);
    processExit(kHostFailureStatus);
}

void simVideoFail() {
    SimState& sim = simState();
    if (sim.progress != nullptr) {
        sim.progress->end();
    }
    std::fprintf(stderr, "vortelix-sim: %s\n", sim.video.error().c_str());
    videoFailed = true;
    sim.video.abandon();
    processExit(kVideoFailureStatus);
}

void simMain(int argc, char** argv, void (*program)()) {
    pcInitialise();
    std::string error;
    std::optional<SimOptions> options =
        parseSimOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), error);
    if (!options) {
        badOptions(error);
    }
    if (options->action == SimAction::Help) {
        std::fputs(simUsage(), stdout);
        processExit(0);
    }
    if (options->action == SimAction::Version) {
        std::printf("vortelix-sim %s\n", VORTELIX_VERSION);
        processExit(0);
    }
    // The video goes where the user stands, not into the disk.
    if (!options->videoFile.empty()) {
        std::error_code failed;
        const std::filesystem::path absolute =
            std::filesystem::absolute(options->videoFile, failed);
        if (!failed) {
            options->videoFile = absolute.string();
        }
    }
    // A named folder must be a disk; the current folder is taken as it is, so the program's own
    // "Cannot load graphics" answers a folder without one.
    constexpr DiskNames kDiskNames{"VORTELIX.GFX", "VORTELIX.CFG"};
    const bool named = !options->disk.empty();
    if (named) {
        startFolderPaths(*options);
    }
    if (!diskEnter(named ? options->disk : ".", kDiskNames, named, false, error)) {
        std::fprintf(stderr, "vortelix-sim: %s\n", error.c_str());
        processExit(kBadOptionsStatus);
    }
    SimState& sim = simState();
    sim.options = std::move(*options);
    // Stable: what the command line gives for one tick keeps its order.
    const auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(sim.options.keys.begin(), sim.options.keys.end(), byTick);
    std::stable_sort(sim.options.captures.begin(), sim.options.captures.end(), byTick);
    if (!sim.options.traceFile.empty()) {
        sim.trace = std::fopen(sim.options.traceFile.c_str(), "w");
        if (sim.trace == nullptr) {
            badOptions("cannot create " + sim.options.traceFile);
        }
        traceDescriptor = fileno(sim.trace);
    }
    if (!sim.options.wavFile.empty() && !sim.wav.open(sim.options.wavFile)) {
        badOptions("cannot create " + sim.options.wavFile);
    }
    if (!sim.options.videoFile.empty()) {
        if (!sim.video.open(sim.options.videoFile, sim.options.videoScale, VideoJob::Export)) {
            simVideoFail();
        }
        static ProgressLine progress;
        sim.progress = &progress;
    }
    traceSetSink(writeTraceLine);
    traceSetHaltSink(writeHaltLine);
    std::atexit(simExitRoutine);
    program();
    processExit(0);
}
