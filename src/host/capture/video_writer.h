/*
 * Declares the concrete recorder behind VideoOutput, with its whole state behind one pointer so
 * that including this header brings in no FFmpeg headers.
 */
#pragma once
// The recording writer through FFmpeg's libraries (VideoOutput's contract).
#include <memory>

#include "host/capture/video_output.h"

class VideoWriter final : public VideoOutput {
  public:
    VideoWriter();
    ~VideoWriter() override;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    bool open(const std::string& path, int scale) override;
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
