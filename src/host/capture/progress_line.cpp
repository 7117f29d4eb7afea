/*
 * Keeps rewriting one status line on stderr while frames are recorded: update limits how often it
 * draws, progressText words the line, and end moves on to the next one.
 */
#include "host/capture/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/capture/video_output.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

} // namespace

std::string progressText(std::uint64_t frame, std::uint64_t totalFrames, double realSeconds) {
    char text[96];
    const double videoSeconds =
        static_cast<double>(frame) * kVideoRateDenominator / kVideoRateNumerator;
    const double speed = realSeconds > 0 ? videoSeconds / realSeconds : 0.0;
    if (totalFrames > 0) {
        // Rounds down, and stops at 100 when more frames come than expected: 999 of 1000 gives 99,
        // 1010 of 1000 gives 100.
        const std::uint64_t percent = std::min<std::uint64_t>(frame * 100 / totalFrames, 100);
        std::snprintf(text, sizeof text, "frame %llu (%llu%%), %.1fx real time",
                      static_cast<unsigned long long>(frame),
                      static_cast<unsigned long long>(percent), speed);
    } else {
        std::snprintf(text, sizeof text, "frame %llu, %.1fx real time",
                      static_cast<unsigned long long>(frame), speed);
    }
    return text;
}

// lastDrawn_ can copy start_ because start_ is declared before it.
ProgressLine::ProgressLine()
    : shown_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()),
      lastDrawn_(start_) {}

void ProgressLine::update(std::uint64_t frame, std::uint64_t totalFrames) {
    if (!shown_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The first call draws without waiting, since drawn_ is still false.
    if (drawn_ && now - lastDrawn_ < kRedrawInterval) {
        return;
    }
    lastDrawn_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The carriage return goes back to column one, and the escape sequence clears what a longer
    // text left behind.
    std::fprintf(stderr, "\r%s\033[K", progressText(frame, totalFrames, seconds).c_str());
}

void ProgressLine::end() {
    if (drawn_) {
        std::fputc('\n', stderr);
        drawn_ = false;
    }
}
