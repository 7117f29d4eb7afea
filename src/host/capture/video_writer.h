#pragma once
// A lossless recording of the virtual display and its sound: FFV1 video at 60000/1001 frames per
// second and FLAC sound in a Matroska file, through FFmpeg's libraries.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pc/audio.h"

constexpr int kCaptureWidth = 640;
constexpr int kCaptureHeight = 480;
constexpr std::size_t kCapturePixels = std::size_t{kCaptureWidth} * kCaptureHeight;
constexpr int kVideoRateNumerator = 60000;
constexpr int kVideoRateDenominator = 1001;
constexpr int kMaxVideoScale = 8;

class VideoWriter {
  public:
    VideoWriter();
    ~VideoWriter(); // an unfinished file is removed
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Creates the file under a temporary name beside path, for frames scaled by scale (1 to
    // kMaxVideoScale, nearest neighbour). False with error() set when it cannot.
    bool open(const std::string& path, int scale);
    // Before the first frame: the tracks, with a sound track in audio's rate and channels when
    // audio is given. False with error() set.
    bool startTracks(std::optional<AudioFormat> audio);
    bool tracksStarted() const;
    // Open, and nothing has failed.
    bool good() const;
    // One frame: kCapturePixels colour indices row by row, shown through palette (256 x red,
    // green, blue on the 0..255 scale), and the samples heard during it, interleaved in the
    // track's format (sampleFrames of them; ignored without a sound track).
    bool addFrame(const std::uint8_t* pixels, const std::uint8_t* palette,
                  const std::uint8_t* samples, std::size_t sampleFrames);
    // Flushes the encoders, finishes the file (with a video track alone when no track was
    // started) and gives it its name. False with error() set; then nothing is left under either
    // name.
    bool finish();
    // Removes the temporary file; nothing is left.
    void abandon();
    const std::string& error() const;
    std::uint64_t framesWritten() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
