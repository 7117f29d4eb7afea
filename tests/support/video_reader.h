#pragma once
// Reads back a recorded video with FFmpeg's libraries: frames as RGB, the sound as 16-bit
// samples, and what the file says of its tracks.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

struct DecodedVideo {
    bool opened = false;
    std::string error;
    std::string container; // the demuxer's name
    std::string videoCodec, audioCodec;
    int width = 0, height = 0;
    int rateNumerator = 0, rateDenominator = 0; // the video track's frame rate, as FFmpeg reads it
    int averageNumerator = 0, averageDenominator = 0; // its average frame rate likewise
    std::string pixelFormat;                          // the video track's, by FFmpeg's name
    std::uint64_t frameCount = 0;
    std::vector<double> frameSeconds;              // when each frame is shown
    std::vector<std::vector<std::uint8_t>> frames; // RGB, for the frames asked for, in order
    std::vector<std::uint64_t> frameNumbers;       // which frames those are (from 1)
    int sampleRate = 0, channels = 0;
    std::vector<std::int16_t> samples; // interleaved; float samples scaled to 16 bits
};

// Decodes the whole file, keeping the pixels of the frames numbered in keep (from 1). YUV 4:2:0
// pictures come back as RGB through BT.709 at limited range.
DecodedVideo decodeVideo(const std::filesystem::path& file,
                         const std::set<std::uint64_t>& keep = {});
