#pragma once
// The headless host's state, shared by its hooks and its main.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "files/output_file.h"
#include "host/capture/progress_line.h"
#include "host/capture/video_output.h"
#include "host/sim/options.h"
#include "host/sim/wav_writer.h"
#include "pc/audio.h"

struct SimState {
    SimOptions options;
    bool started = false;        // the first hostIdle has run
    std::uint64_t tick = 0;      // IRQ 0s raised while the timer was synchronised
    std::size_t nextKeys = 0;    // into options.keys, sorted by tick
    std::size_t nextCapture = 0; // into options.captures, sorted by tick
    bool closeRequested = false;
    std::uint32_t rasterStep = 0;
    OutputFile traceFile;       // the --trace file, under the output rule
    std::FILE* trace = nullptr; // the lines' stream into it
    WavWriter wav;
    bool audioOpen = false;
    bool wavFormatFixed = false; // set by the first samples written
    AudioFormat wavFormat;       // the WAV file's: the format of its first samples
    AudioFormat openFormat;      // the format of the output open now
    AudioCallback audioCallback = nullptr;
    std::vector<std::uint8_t> audioBuffer;
    bool audioMixed = false;               // audioBuffer holds this tick's samples
    std::unique_ptr<VideoOutput> video;    // from the video plugin, with --video
    std::optional<AudioFormat> videoAudio; // the video's sound track, once its tracks started
    std::vector<std::uint8_t> videoSilence;
    ProgressLine* progress = nullptr; // while a video is written
};

SimState& simState();
// Ends the run for a failure of the host itself: message on stderr, exit status 3.
[[noreturn]] void simFail(const char* message, const char* detail = "");
// Ends the run because the video cannot be written: its error on stderr, no file left behind,
// exit status 1.
[[noreturn]] void simVideoFail();
