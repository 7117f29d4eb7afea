#pragma once
// A RIFF/WAVE PCM file written as the audio comes; the header is finished when it is closed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/output_file.h"
#include "pc/audio.h"

// Owns its file, written by the output rule: one writer per file, put in place (header
// unfinished) if it goes while still open.
class WavWriter {
  public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the file with a provisional header; false with the reason in error() when it
    // cannot be created.
    bool open(const std::string& path);
    bool isOpen() const { return file_.isOpen(); }
    // Appends interleaved samples in the format given at close.
    bool append(const std::uint8_t* bytes, std::size_t count);
    // Writes the final header for format and the data written, and closes the file. A FIFO
    // cannot go back to the header, so there this fails after the samples.
    bool close(const AudioFormat& format);
    // What was written put in place from signal context, as it stands (a halt).
    void placeFromSignal() const { file_.placeFromSignal(); }
    // Why the last open, append or close failed.
    const std::string& error() const { return error_; }

  private:
    bool failed(const OutputResult& result);

    OutputFile file_;
    std::uint64_t dataBytes_ = 0;
    std::string error_;
};

// The 44 header bytes of a PCM WAVE file with dataBytes of samples (sizes capped at 32 bits).
std::string wavHeader(const AudioFormat& format, std::uint64_t dataBytes);
