// The PC's host hooks on the headless host: one virtual frame per idle call while the frame
// timer runs, keys and captures at given ticks, audio mixed synchronously. No wall clock, no
// threads, no real input, so two runs with the same options give the same bytes.
#include <limits>

#include "host/capture/screen_image.h"
#include "host/sim/capture.h"
#include "host/sim/state.h"
#include "host/terminal/setup_stdin.h"
#include "pc/host_hooks.h"
#include "pc/keyboard_controller.h"
#include "pc/process.h"
#include "pc/timer.h"
#include "pc/vectors.h"
#include "sound/setup_frontend.h"

namespace {

// The beam moves this fraction of a frame at every poll of the raster, so a retrace wait ends.
constexpr std::uint32_t kRasterStepsPerFrame = 128;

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
        const OutputResult written =
            capture.png ? writeSnapFile(capture.file) : writeDumpFile(capture.file);
        if (!written) {
            simFail("cannot write ", (capture.file + ": " + written.reason).c_str());
        }
        ++sim.nextCapture;
    }
}

void mixFrameAudio(SimState& sim) {
    sim.audioMixed = false;
    if (!sim.audioOpen || sim.audioCallback == nullptr) {
        return;
    }
    const AudioFormat& format = sim.openFormat;
    const std::uint64_t samples = displayFrameShare(sim.tick, format.rateHz);
    const std::size_t bytes = static_cast<std::size_t>(samples) * format.frameBytes();
    sim.audioBuffer.assign(bytes, 0);
    if (bytes > 0) {
        sim.audioCallback(sim.audioBuffer.data(), bytes);
    }
    sim.audioMixed = true;
    // A WAV file has one format: that of its first samples. Output in another (the device
    // reopened with other settings) is mixed, so the program's time runs the same, but not kept.
    if (!sim.wavFormatFixed) {
        sim.wavFormatFixed = true;
        sim.wavFormat = format;
    } else if (format != sim.wavFormat) {
        return;
    }
    if (sim.wav.isOpen() && !sim.wav.append(sim.audioBuffer.data(), bytes)) {
        simFail("cannot write ", (sim.options.wavFile + ": " + sim.wav.error()).c_str());
    }
}

// The screen of this tick, as --snap shows it, and the sound mixed during it. The sound track
// has one format: while the output is closed or in another, the tick is silent there, so the
// sound stays in step with the pictures.
void recordVideoFrame(SimState& sim) {
    if (sim.options.videoFile.empty()) {
        return;
    }
    VideoOutput& video = *sim.video;
    if (!video.tracksStarted()) {
        if (sim.audioOpen) {
            sim.videoAudio = sim.openFormat;
        }
        if (!video.startTracks(sim.videoAudio)) {
            simVideoFail();
        }
    }
    const ScreenImage screen = screenImage();
    const std::uint8_t* samples = nullptr;
    std::size_t sampleFrames = 0;
    if (sim.videoAudio) {
        const AudioFormat& format = *sim.videoAudio;
        sampleFrames = static_cast<std::size_t>(displayFrameShare(sim.tick, format.rateHz));
        if (sim.audioMixed && sim.openFormat == format) {
            samples = sim.audioBuffer.data();
        } else {
            sim.videoSilence.assign(sampleFrames * format.frameBytes(),
                                    format.bitsPerSample == 8 ? 0x80 : 0x00);
            samples = sim.videoSilence.data();
        }
    }
    if (!video.addFrame(screen.pixels.data(), screen.palette.data(), samples, sampleFrames)) {
        simVideoFail();
    }
    if (sim.progress != nullptr) {
        sim.progress->update(sim.tick, sim.options.closeAfterTick);
    }
}

// What happens right after tick: captures, then keys, then the window closing.
bool afterTick(SimState& sim, std::uint64_t tick) {
    writeCaptures(sim, tick);
    const bool delivered = deliverKeys(sim, tick);
    if (tick == sim.options.closeAfterTick && !sim.closeRequested) {
        sim.closeRequested = true;
        keyboardControllerDeliver(kScanEscMake);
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
    recordVideoFrame(sim);
    afterTick(sim, sim.tick);
}

std::int32_t hostCalendarSeconds() {
    const SimState& sim = simState();
    const std::int64_t seconds = std::int64_t{sim.options.calendarAtTickZero} +
                                 static_cast<std::int64_t>(displayFramesToCount(sim.tick, 1));
    return seconds > std::numeric_limits<std::int32_t>::max()
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(seconds);
}

bool hostDisplayOpen() {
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

// Audio is mixed at the tick it is heard.
std::uint32_t hostAudioLatencyFrames() {
    return 0;
}

// Nothing is mixed ahead of the tick that plays it.
void hostAudioDiscardAhead() {}

// Nor mixed again: the volume applies from the next tick's mix on.
void hostAudioRemixAhead(AudioRemix) {}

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
