#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "files/interrupted_outputs.h"
#include "files/standard_output.h"
#include "host/capture/video_plugin.h"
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
constexpr int kAnswerUnwrittenStatus = 1;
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

// The first line that could not be written, for closeTrace to report: the stream's error does
// not outlast the flush after each line.
OutputResult traceFailure;

// The lines' stream writes through the trace's OutputFile and leaves closing the file to its
// commit. A stream on a descriptor of its own would need dup(2), which emscripten makes by
// opening the path again with the flags the temporary was created with, O_EXCL among them.
ssize_t traceStreamWrite(void*, const char* bytes, std::size_t count) {
    OutputResult written = simState().traceFile.write(bytes, count);
    if (written) {
        return static_cast<ssize_t>(count);
    }
    if (traceFailure) {
        traceFailure = std::move(written);
    }
    return -1;
}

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

// The halt's sink. No exit routine follows a halt: the trace and the sound so far are put in
// place here, and what cannot be finished (the video) goes.
void endAtHalt(int status) {
    writeHaltLine(status);
    simState().traceFile.placeFromSignal();
    simState().wav.placeFromSignal();
    interruptedOutputsRemove();
}

// Runs after the program's own exit routines and before the PC's text page.
void simExitRoutine() {
    SimState& sim = simState();
    if (!sim.options.textFile.empty()) {
        if (const OutputResult written = writeTextFile(sim.options.textFile); !written) {
            std::fprintf(stderr, "vortelix-sim: cannot write %s: %s\n",
                         sim.options.textFile.c_str(), written.reason.c_str());
        }
    }
    if (sim.wav.isOpen() && !sim.wav.close(sim.wavFormat)) {
        std::fprintf(stderr, "vortelix-sim: cannot write %s: %s\n", sim.options.wavFile.c_str(),
                     sim.wav.error().c_str());
    }
    if (sim.progress != nullptr) {
        sim.progress->end();
    }
    int status = processExitStatus();
    const bool videoFailsNow =
        !videoFailed && sim.video != nullptr && sim.video->good() && !sim.video->finish();
    if (videoFailsNow) {
        std::fprintf(stderr, "vortelix-sim: %s\n", sim.video->error().c_str());
        status = kVideoFailureStatus;
    }
    writeTraceLine("exit " + std::to_string(status));
    if (videoFailsNow) {
        videoFailed = true;
        processExit(kVideoFailureStatus); // the routines still to run go on with this status
    }
}

// The trace put in place; registered as soon as it is open, so it runs after simExitRoutine's
// last line and also when the run ends before it starts.
void closeTrace() {
    SimState& sim = simState();
    if (sim.trace == nullptr) {
        return;
    }
    traceDescriptor = -1;
    const bool flushed = std::fclose(sim.trace) == 0;
    sim.trace = nullptr;
    OutputResult committed = traceFailure;
    if (committed) {
        committed = flushed ? sim.traceFile.commit() : OutputResult{false, EIO, std::strerror(EIO)};
    }
    if (!committed) {
        sim.traceFile.discard();
        std::fprintf(stderr, "vortelix-sim: cannot write %s: %s\n", sim.options.traceFile.c_str(),
                     committed.reason.c_str());
    }
}

[[noreturn]] void badOptions(const std::string& error) {
    std::fprintf(stderr, "vortelix-sim: %s\n%s", error.c_str(), simUsage());
    processExit(kBadOptionsStatus);
}

// Ends the run after --help or --version: status 0 only when every byte reached stdout.
[[noreturn]] void exitAfterAnswer() {
    processExit(standardOutputFlushed("vortelix-sim") ? 0 : kAnswerUnwrittenStatus);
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
    std::fprintf(stderr, "vortelix-sim: %s\n", sim.video->error().c_str());
    videoFailed = true;
    sim.video->abandon();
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
        exitAfterAnswer();
    }
    if (options->action == SimAction::Version) {
        std::printf("vortelix-sim %s\n", VORTELIX_VERSION);
        exitAfterAnswer();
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
    // The installed disk keeps its configuration in the user's folder, as the real host does.
    const std::string disk = named ? options->disk : ".";
    const bool installed = diskIsInstalled(disk, diskInstalled(kDiskNames, VORTELIX_DISK_FROM_BIN));
    if (!diskEnter(disk, kDiskNames, named, installed, error) ||
        !diskConfigSavable(kDiskNames, error)) {
        std::fprintf(stderr, "vortelix-sim: %s\n", error.c_str());
        processExit(kBadOptionsStatus);
    }
    SimState& sim = simState();
    sim.options = std::move(*options);
    // Stable: what the command line gives for one tick keeps its order.
    const auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(sim.options.keys.begin(), sim.options.keys.end(), byTick);
    std::stable_sort(sim.options.captures.begin(), sim.options.captures.end(), byTick);
    // An interrupted run leaves none of its outputs half written.
    removeOutputsOnSignals();
    if (!sim.options.traceFile.empty()) {
        if (const OutputResult opened = sim.traceFile.open(sim.options.traceFile); !opened) {
            badOptions("cannot create " + sim.options.traceFile + ": " + opened.reason);
        }
        sim.trace = fopencookie(nullptr, "w",
                                cookie_io_functions_t{nullptr, traceStreamWrite, nullptr, nullptr});
        if (sim.trace == nullptr) {
            badOptions("cannot create " + sim.options.traceFile + ": " + std::strerror(errno));
        }
        traceDescriptor = sim.traceFile.fd();
        std::atexit(closeTrace);
    }
    if (!sim.options.wavFile.empty() && !sim.wav.open(sim.options.wavFile)) {
        badOptions("cannot create " + sim.options.wavFile + ": " + sim.wav.error());
    }
    if (!sim.options.videoFile.empty()) {
        VideoPluginError pluginError;
        sim.video = videoOutputNew(pluginError);
        if (sim.video == nullptr) {
            std::fprintf(stderr, "vortelix-sim: %s\n", pluginError.message.c_str());
            processExit(kVideoFailureStatus);
        }
        if (!sim.video->open(sim.options.videoFile, sim.options.videoScale, VideoJob::Export)) {
            simVideoFail();
        }
        static ProgressLine progress;
        sim.progress = &progress;
    }
    traceSetSink(writeTraceLine);
    traceSetHaltSink(endAtHalt);
    std::atexit(simExitRoutine);
    program();
    processExit(0);
}
