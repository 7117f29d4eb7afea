#pragma once
// A RIFF/WAVE PCM file written as the audio comes; the header is finished when it is closed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "pc/audio.h"

// Owns its file: one writer per file, closed (header unfinished) if it goes while still open.
class WavWriter {
  public:
    // Creates the file with a provisional header; false when it cannot be created.
    bool open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    // Appends interleaved samples in the format given at close.
    bool append(const std::uint8_t* bytes, std::size_t count);
    // Writes the final header for format and the data written, and closes the file.
    bool close(const AudioFormat& format);

  private:
    struct FileClose {
        void operator()(std::FILE* file) const noexcept { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileClose> file_;
    std::uint64_t dataBytes_ = 0;
};

// The 44 header bytes of a PCM WAVE file with dataBytes of samples (sizes capped at 32 bits).
std::string wavHeader(const AudioFormat& format, std::uint64_t dataBytes);
