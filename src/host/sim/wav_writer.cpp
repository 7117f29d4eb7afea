#include "host/sim/wav_writer.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint32_t kFmtChunkBytes = 16;
constexpr std::size_t kHeaderBytes = 44;

void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

} // namespace

std::string wavHeader(const AudioFormat& format, std::uint64_t dataBytes) {
    const std::uint16_t blockAlign =
        static_cast<std::uint16_t>(format.channels * ((format.bitsPerSample + 7) / 8));
    const std::uint32_t data =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
    std::string out;
    out.reserve(kHeaderBytes);
    out += "RIFF";
    put32(out, 36 + data + (data & 1)); // an odd data chunk is followed by a pad byte
    out += "WAVEfmt ";
    put32(out, kFmtChunkBytes);
    put16(out, kFormatPcm);
    put16(out, format.channels);
    put32(out, format.rateHz);
    put32(out, format.rateHz * blockAlign);
    put16(out, blockAlign);
    put16(out, format.bitsPerSample);
    out += "data";
    put32(out, data);
    return out;
}

bool WavWriter::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        return false;
    }
    dataBytes_ = 0;
    const std::string header = wavHeader(AudioFormat{}, 0);
    return std::fwrite(header.data(), 1, header.size(), file_) == header.size();
}

bool WavWriter::append(const std::uint8_t* bytes, std::size_t count) {
    if (file_ == nullptr) {
        return false;
    }
    dataBytes_ += count;
    return std::fwrite(bytes, 1, count, file_) == count;
}

bool WavWriter::close(const AudioFormat& format) {
    if (file_ == nullptr) {
        return false;
    }
    const std::string header = wavHeader(format, dataBytes_);
    bool good = (dataBytes_ & 1) == 0 || std::fputc(0, file_) == 0;
    good = good && std::fseek(file_, 0, SEEK_SET) == 0 &&
           std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    good = std::fclose(file_) == 0 && good;
    file_ = nullptr;
    return good;
}
