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
    // The pictures the file stores, each shown from its time until the next one's: a frame the
    // same as the one before may have none of its own.
    std::vector<double> pictureSeconds; // when each picture is shown
    // The frames at 60000/1001 a second, from the first picture's time to the last one's.
    std::uint64_t frameCount = 0;
    std::vector<std::vector<std::uint8_t>> frames; // RGB, for the frames asked for, in order
    std::vector<std::uint64_t> frameNumbers;       // which frames those are (from 1)
    int sampleRate = 0, channels = 0;
    std::vector<std::int16_t> samples; // interleaved; float samples scaled to 16 bits
};

// Decodes the whole file, keeping the pixels of the frames numbered in keep (from 1): frame n is
// the picture shown (n - 1) x 1001/60000 s after the first. YUV 4:2:0 pictures come back as RGB
// through BT.709 at limited range.
DecodedVideo decodeVideo(const std::filesystem::path& file,
                         const std::set<std::uint64_t>& keep = {});
