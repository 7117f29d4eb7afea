// The PC's host hooks on the headless host: one virtual frame per idle call while the frame
// timer runs, keys and captures at given ticks, audio mixed synchronously. No wall clock, no
// threads, no real input, so two runs with the same options give the same bytes.
#include <limits>

#include "host/sim/capture.h"
#include "host/sim/state.h"
#include "host/terminal/setup_stdin.h"
#include "pc/host_hooks.h"
#include "pc/keyboard_controller.h"
#include "pc/process.h"
#include "pc/timer.h"
#include "pc/vectors.h"
#include "sound/setup_frontend.h"

// Named by the library's link options, so the linker takes this file (and so every hook) whenever
// the library is linked.
extern "C" const int vortelixHostSimHooks = 1;

namespace {

constexpr std::uint8_t kEscMake = 0x01;
// 59.94 Hz as an exact fraction, so sample and second counts never drift.
constexpr std::uint64_t kRefreshNumerator = 5994;
constexpr std::uint64_t kRefreshDenominator = 100;
// The beam moves this fraction of a frame at every poll of the raster, so a retrace wait ends.
constexpr std::uint32_t kRasterStepsPerFrame = 128;

bool sameFormat(const AudioFormat& a, const AudioFormat& b) {
    return a.rateHz == b.rateHz && a.channels == b.channels && a.bitsPerSample == b.bitsPerSample;
}

// floor(tick * perSecond / 59.94)
std::uint64_t perFrameTotal(std::uint64_t tick, std::uint64_t perSecond) {
    return tick * perSecond * kRefreshDenominator / kRefreshNumerator;
}

bool deliverKeys(SimState& sim, std::uint64_t tick) {
    bool delivered = false;
    while (sim.nextKeys < sim.options.keys.size() && sim.options.keys[sim.nextKeys].tick == tick) {
        for (std::uint8_t byte : sim.options.keys[sim.nextKeys].bytes) {
            keyboardControllerDeliver(byte);
            delivered = true;
        }
        ++sim.nextKeys;
    }
    return delivered;
}

void writeCaptures(SimState& sim, std::uint64_t tick) {
    while (sim.nextCapture < sim.options.captures.size() &&
           sim.options.captures[sim.nextCapture].tick == tick) {
        const SimCapture& capture = sim.options.captures[sim.nextCapture];
        const bool written =
            capture.png ? writeSnapFile(capture.file) : writeDumpFile(capture.file);
        if (!written) {
            simFail("cannot write ", capture.file.c_str());
        }
        ++sim.nextCapture;
    }
}

void mixFrameAudio(SimState& sim) {
    if (!sim.audioOpen || sim.audioCallback == nullptr) {
        return;
    }
    const AudioFormat& format = sim.openFormat;
    const std::uint64_t samples =
        perFrameTotal(sim.tick, format.rateHz) - perFrameTotal(sim.tick - 1, format.rateHz);
    const std::size_t bytes =
        static_cast<std::size_t>(samples) * format.channels * ((format.bitsPerSample + 7) / 8);
    sim.audioBuffer.assign(bytes, 0);
    if (bytes > 0) {
        sim.audioCallback(sim.audioBuffer.data(), bytes);
    }
    // A WAV file has one format: that of its first samples. Output in another (the device
    // reopened with other settings) is mixed, so the program's time runs the same, but not kept.
    if (!sim.wavFormatFixed) {
        sim.wavFormatFixed = true;
        sim.wavFormat = format;
    } else if (!sameFormat(format, sim.wavFormat)) {
        return;
    }
    if (sim.wav.isOpen() && !sim.wav.append(sim.audioBuffer.data(), bytes)) {
        simFail("cannot write ", sim.options.wavFile.c_str());
    }
}

// What happens right after tick: captures, then keys, then the window closing.
bool afterTick(SimState& sim, std::uint64_t tick) {
    writeCaptures(sim, tick);
    const bool delivered = deliverKeys(sim, tick);
    if (tick == sim.options.closeAfterTick && !sim.closeRequested) {
        sim.closeRequested = true;
        keyboardControllerDeliver(kEscMake);
        return true;
    }
    return delivered;
}

} // namespace

void hostIdle() {
    SimState& sim = simState();
    if (!sim.started) {
        sim.started = true;
        const bool changed = afterTick(sim, 0);
        if (changed && !timerSynchronised()) {
            return;
        }
    }
    if (!timerSynchronised()) {
        simFail("the program waits while the frame timer is stopped, so nothing can change");
    }
    ++sim.tick;
    raiseInterrupt(kTimerVector);
    mixFrameAudio(sim);
    afterTick(sim, sim.tick);
}

std::int32_t hostCalendarSeconds() {
    const SimState& sim = simState();
    const std::int64_t seconds = std::int64_t{sim.options.calendarAtTickZero} +
                                 static_cast<std::int64_t>(perFrameTotal(sim.tick, 1));
    return seconds > std::numeric_limits<std::int32_t>::max()
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(seconds);
}

bool hostDisplayAvailable() {
    return true;
}

void hostVideoModeChanged() {}

// Headless, the console is the standard streams alone.
void hostConsoleWrite(const char*) {}
void hostConsoleClear() {}
void hostConsoleShowTextPage() {}

bool hostCloseRequested() {
    return simState().closeRequested;
}

bool hostAudioOpen(const AudioFormat& format, AudioCallback callback) {
    SimState& sim = simState();
    sim.openFormat = format;
    sim.audioOpen = true;
    sim.audioCallback = callback;
    return true;
}

void hostAudioClose() {
    SimState& sim = simState();
    sim.audioOpen = false;
    sim.audioCallback = nullptr;
}

void hostAudioLock() {}

void hostAudioUnlock() {}

double hostRasterPhase() {
    SimState& sim = simState();
    const std::uint32_t step = sim.rasterStep++ % kRasterStepsPerFrame;
    return static_cast<double>(step) / kRasterStepsPerFrame;
}

// Headless, the dialog never draws: its keys come from stdin.
void hostRunSetupDialog(SetupDialog* dialog) {
    setupRunOnStdin(dialog);
}
