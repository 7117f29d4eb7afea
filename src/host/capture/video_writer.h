#pragma once
// The recording writer through FFmpeg's libraries (VideoOutput's contract).
#include <cstddef>
#include <memory>

#include "host/capture/video_output.h"

// How a job is coded: FFV1 encoders ("lanes") that take whole frames in turn, each coding its
// frame's slices on threadsPerLane threads. An FFV1 encoder holds a packet buffer for the worst
// case, 148 bytes a pixel, so an export takes the lanes a memory budget holds (one at least) and
// spreads the cores over their slices; a recording takes one lane on one thread.
struct VideoLanePlan {
    int lanes = 1;
    int threadsPerLane = 1;
    std::size_t laneBytes = 0;  // one lane: its encoder, its two pictures, its copy of the frame
    std::size_t boundBytes = 0; // the lanes together
};
VideoLanePlan videoLanePlan(int scale, VideoJob job, unsigned cores);

class VideoWriter final : public VideoOutput {
  public:
    VideoWriter();
    ~VideoWriter() override;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    bool open(const std::string& path, int scale, VideoJob job) override;
    bool startTracks(std::optional<AudioFormat> audio) override;
    bool tracksStarted() const override;
    bool good() const override;
    bool addFrame(const std::uint8_t* pixels, const std::uint8_t* palette,
                  const std::uint8_t* samples, std::size_t sampleFrames) override;
    bool finish() override;
    void abandon() override;
    const std::string& error() const override;
    std::uint64_t framesWritten() const override;

  private:
    // Defined in the source file, so the constructor and destructor must be defined there as well.
    struct State;
    // Null until the first open(), which the query methods allow for.
    std::unique_ptr<State> state_;
};
