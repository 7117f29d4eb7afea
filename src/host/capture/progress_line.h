#pragma once
// The one line on a terminal's stderr that tells how far a recording has come.
#include <chrono>
#include <cstdint>
#include <string>

class ProgressLine {
  public:
    // Shows anything only when stderr is a terminal.
    ProgressLine();
    // After frame (from 1) of the expected totalFrames (0: unknown); redrawn a few times a second.
    void update(std::uint64_t frame, std::uint64_t totalFrames);
    // Ends the line, so what follows starts on a line of its own.
    void end();

  private:
    bool shown_ = false;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDrawn_;
};

// "frame 1200 (12%), 14.2x real time": realSeconds the wall time the frames took.
std::string progressText(std::uint64_t frame, std::uint64_t totalFrames, double realSeconds);
