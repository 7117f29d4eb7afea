/*
 * Streams PCM samples to a file whose length is unknown until the end. Opening reserves the
 * header's 44 bytes with a zero-length header, appending writes samples after it and counts them,
 * and closing uses that count to overwrite the header in place before committing the file. The
 * sample format is therefore needed only at close. Failed writes leave their reason in error_.
 */
#include "host/sim/wav_writer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "pc/little_endian.h"

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint32_t kFmtChunkBytes = 16;
constexpr std::size_t kHeaderBytes = 44;

} // namespace

std::string wavHeader(const AudioFormat& format, std::uint64_t dataBytes) {
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(format.frameBytes());
    const std::uint32_t data =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
    std::array<std::uint8_t, kHeaderBytes> header{};
    std::memcpy(header.data(), "RIFF", 4);
    // With 5 data bytes this gives 36 + 5 + 1 = 42, the file's 50 bytes less the first 8, while
    // the data chunk's own size stays 5.
    writeLe32(header.data() + 4,
              36 + data + (data & 1)); // an odd data chunk is followed by a pad byte
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    writeLe32(header.data() + 16, kFmtChunkBytes);
    writeLe16(header.data() + 20, kFormatPcm);
    writeLe16(header.data() + 22, format.channels);
    writeLe32(header.data() + 24, format.rateHz);
    writeLe32(header.data() + 28, format.rateHz * blockAlign);
    writeLe16(header.data() + 32, blockAlign);
    writeLe16(header.data() + 34, format.bitsPerSample);
    std::memcpy(header.data() + 36, "data", 4);
    writeLe32(header.data() + 40, data);
    return std::string(header.begin(), header.end());
}

WavWriter::~WavWriter() {
    if (file_.isOpen()) {
        file_.commit();
    }
}

// Returns false so that callers can record the reason and fail in one expression.
bool WavWriter::failed(const OutputResult& result) {
    error_ = result.reason;
    return false;
}

bool WavWriter::open(const std::string& path) {
    if (const OutputResult opened = file_.open(path); !opened) {
        return failed(opened);
    }
    dataBytes_ = 0;
    // Only the length matters here: it must equal the final header's, or close would overwrite
    // samples.
    const std::string header = wavHeader(AudioFormat{}, 0);
    const OutputResult written = file_.write(header.data(), header.size());
    return written || failed(written);
}

bool WavWriter::append(const std::uint8_t* bytes, std::size_t count) {
    if (!file_.isOpen()) {
        return false;
    }
    dataBytes_ += count;
    const OutputResult written = file_.write(bytes, count);
    return written || failed(written);
}

bool WavWriter::close(const AudioFormat& format) {
    if (!file_.isOpen()) {
        return false;
    }
    const std::string header = wavHeader(format, dataBytes_);
    // The pad bypasses append, so dataBytes_ still counts samples alone.
    if ((dataBytes_ & 1) != 0) {
        const std::uint8_t pad = 0;
        if (const OutputResult written = file_.write(&pad, 1); !written) {
            file_.discard();
            return failed(written);
        }
    }
    // Writing at offset 0 leaves the samples after the header untouched.
    if (pwrite(file_.fd(), header.data(), header.size(), 0) !=
        static_cast<ssize_t>(header.size())) {
        // Kept before discard, whose own system calls may change errno.
        const int error = errno;
        file_.discard();
        return failed(OutputResult{false, error, std::strerror(error)});
    }
    const OutputResult committed = file_.commit();
    return committed || failed(committed);
}
