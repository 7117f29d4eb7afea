/*
 * Writes PCM samples to a WAV file whose length and format are known only at the end. open puts
 * down a placeholder header, append adds samples behind it and counts their bytes, and close goes
 * back to write the real header over the placeholder. Without an open file, append and close
 * answer false.
 */
#include "host/sim/wav_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/little_endian.h"

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint32_t kFmtChunkBytes = 16;
// 12 bytes of RIFF and WAVE, 8 + 16 of the fmt chunk, and 8 that open the data chunk.
constexpr std::size_t kHeaderBytes = 44;

} // namespace

std::string wavHeader(const AudioFormat& format, std::uint64_t dataBytes) {
    // Bits are rounded up to whole bytes: 16-bit stereo makes 2 * 2 = 4 bytes per frame, and at
    // 44100 Hz the byte rate below is 176400.
    const std::uint16_t blockAlign =
        static_cast<std::uint16_t>(format.channels * ((format.bitsPerSample + 7) / 8));
    const std::uint32_t data =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
    std::array<std::uint8_t, kHeaderBytes> header{};
    std::memcpy(header.data(), "RIFF", 4);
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

bool WavWriter::open(const std::string& path) {
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (file_ == nullptr) {
        return false;
    }
    dataBytes_ = 0;
    // Only the header's size matters yet: it holds the first 44 bytes so that samples start right
    // behind them.
    const std::string header = wavHeader(AudioFormat{}, 0);
    return std::fwrite(header.data(), 1, header.size(), file_.get()) == header.size();
}

bool WavWriter::append(const std::uint8_t* bytes, std::size_t count) {
    if (file_ == nullptr) {
        return false;
    }
    dataBytes_ += count;
    return std::fwrite(bytes, 1, count, file_.get()) == count;
}

bool WavWriter::close(const AudioFormat& format) {
    if (file_ == nullptr) {
        return false;
    }
    const std::string header = wavHeader(format, dataBytes_);
    std::FILE* file = file_.get();
    // The pad byte must go out before the seek, while the position is still at the end of the
    // samples; dataBytes_ leaves it out.
    bool good = (dataBytes_ & 1) == 0 || std::fputc(0, file) == 0;
    good = good && std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fwrite(header.data(), 1, header.size(), file) == header.size();
    // Closed here rather than by the owner, to know whether the last writes reached the file.
    return std::fclose(file_.release()) == 0 && good;
}
