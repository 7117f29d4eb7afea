// The WAV file as the writer leaves it: the final header after close, and every byte on disk
// even when the writer goes without being closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/sim/wav_writer.h"
#include "pc/little_endian.h"
#include "support/sim_runner.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t le32At(const std::string& bytes, std::size_t at) {
    return readLe32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}

const std::uint8_t kSamples[] = {0x11, 0x22, 0x33}; // odd, so the data chunk needs its pad byte

TEST(WavWriter, CloseWritesTheFinalHeaderAndThePadByte) {
    const std::filesystem::path path = makeTempDir() / "out.wav";
    WavWriter writer;
    ASSERT_TRUE(writer.open(path.string()));
    ASSERT_TRUE(writer.append(kSamples, sizeof kSamples));
    AudioFormat format;
    format.rateHz = 22050;
    format.channels = 1;
    format.bitsPerSample = 8;
    ASSERT_TRUE(writer.close(format));
    EXPECT_FALSE(writer.isOpen());

    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 44u + 4u);
    EXPECT_EQ(bytes.substr(44), std::string("\x11\x22\x33\x00", 4));
    EXPECT_EQ(le32At(bytes, 4), 36u + 4u); // the RIFF size counts the pad byte
    EXPECT_EQ(le32At(bytes, 24), 22050u);  // rate
    EXPECT_EQ(le32At(bytes, 40), 3u);      // the data chunk does not
    EXPECT_FALSE(writer.append(kSamples, 1)) << "a closed writer takes nothing";
}

TEST(WavWriter, AWriterThatGoesWhileOpenLeavesItsBytesOnDisk) {
    const std::filesystem::path path = makeTempDir() / "left.wav";
    {
        WavWriter writer;
        ASSERT_TRUE(writer.open(path.string()));
        ASSERT_TRUE(writer.append(kSamples, sizeof kSamples));
    }
    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 44u + sizeof kSamples);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(44), std::string("\x11\x22\x33", 3));
}

} // namespace
