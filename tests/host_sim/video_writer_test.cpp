// The recording writer itself: how many encoders a job takes and what they may hold, the
// threads it leaves behind, and what a write that fails leaves in the folder.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/capture/video_writer.h"
#include "support/sim_runner.h"
#include "support/video_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTickFrames = 735; // 44,100 Hz stereo: a tick's sound
constexpr std::size_t kMiB = std::size_t{1} << 20;

// A grey ramp: index i shows as (i, i, i).
std::vector<std::uint8_t> greyPalette() {
    std::vector<std::uint8_t> palette(768);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i / 3);
    }
    return palette;
}

// Frame n: noise no encoder shrinks much, the same each time it is made.
std::vector<std::uint8_t> noiseFrame(std::uint32_t n) {
    std::vector<std::uint8_t> pixels(kCapturePixels);
    std::uint32_t state = 2654435761u * (n + 1);
    for (std::uint8_t& pixel : pixels) {
        state = state * 1664525u + 1013904223u;
        pixel = static_cast<std::uint8_t>(state >> 24);
    }
    return pixels;
}

// The sound of tick n, 16-bit stereo little-endian: sample j of all ticks is j's low 15 bits.
std::vector<std::uint8_t> tickSound(std::uint32_t n) {
    std::vector<std::uint8_t> bytes(kTickFrames * 4);
    for (std::size_t i = 0; i < kTickFrames * 2; ++i) {
        const std::size_t sample = (n * kTickFrames * 2 + i) & 0x7fff;
        bytes[2 * i] = static_cast<std::uint8_t>(sample);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
    return bytes;
}

// The duration the file's header gives, in seconds; below 0 when it gives none.
double statedSeconds(const fs::path& file) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) {
        return -2;
    }
    const double seconds = format->duration == AV_NOPTS_VALUE
                               ? -1
                               : static_cast<double>(format->duration) / AV_TIME_BASE;
    avformat_close_input(&format);
    return seconds;
}

int threadsNow() {
    int count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

TEST(VideoLanePlan, HoldsTheBudgetAndSpreadsTheCores) {
    const struct {
        int scale;
        VideoJob job;
        unsigned cores;
        int lanes, threadsPerLane;
    } cases[] = {
        {1, VideoJob::Export, 15, 2, 6},    {2, VideoJob::Export, 15, 1, 6},
        {4, VideoJob::Export, 15, 1, 6},    {8, VideoJob::Export, 15, 1, 6},
        {1, VideoJob::Export, 1, 1, 1},     {1, VideoJob::Export, 4, 2, 2},
        {1, VideoJob::Export, 0, 1, 1},     {1, VideoJob::Recording, 15, 1, 1},
        {8, VideoJob::Recording, 15, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", cores " << c.cores);
        const VideoLanePlan plan = videoLanePlan(c.scale, c.job, c.cores);
        EXPECT_EQ(plan.lanes, c.lanes);
        EXPECT_EQ(plan.threadsPerLane, c.threadsPerLane);
        // An encoder's packet buffer is 148 bytes a pixel, and its two pictures 8.
        const std::size_t pixels = kCapturePixels * c.scale * c.scale;
        EXPECT_GE(plan.laneBytes, pixels * 156);
        EXPECT_LE(plan.laneBytes, pixels * 156 + 8 * kMiB);
        EXPECT_EQ(plan.boundBytes, plan.laneBytes * plan.lanes);
        // More than one lane only while they fit the budget.
        EXPECT_TRUE(plan.lanes == 1 || plan.boundBytes <= 110 * kMiB) << plan.boundBytes;
    }
}

// The encoders' threads live while the file is written and end with it.
TEST(VideoWriterThreads, EndWithTheFile) {
    const struct {
        VideoJob job;
        int most; // threads beyond the caller's while writing
    } cases[] = {
        {VideoJob::Recording, 1},
        {VideoJob::Export,
         [] {
             const VideoLanePlan plan =
                 videoLanePlan(1, VideoJob::Export, std::thread::hardware_concurrency());
             return plan.lanes * plan.threadsPerLane;
         }()},
    };
    const std::vector<std::uint8_t> palette = greyPalette();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job == VideoJob::Recording ? "recording" : "export");
        const fs::path dir = makeTempDir();
        const int before = threadsNow();
        {
            VideoWriter writer;
            ASSERT_TRUE(writer.open((dir / "v.mkv").string(), 1, c.job)) << writer.error();
            ASSERT_TRUE(writer.startTracks(AudioFormat{})) << writer.error();
            for (std::uint32_t n = 0; n < 4; ++n) {
                ASSERT_TRUE(writer.addFrame(noiseFrame(n).data(), palette.data(),
                                            tickSound(n).data(), kTickFrames));
            }
            const int during = threadsNow();
            EXPECT_GT(during, before);
            EXPECT_LE(during, before + c.most);
            ASSERT_TRUE(writer.finish()) << writer.error();
            EXPECT_EQ(threadsNow(), before);
        }
        EXPECT_EQ(decodeVideo(dir / "v.mkv").frameCount, 4u);
        fs::remove_all(dir);
    }
}

// How far, at most, a picture comes after sound of a later time in the file (seconds).
double picturesBehindSound(const fs::path& file) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) {
        return -1;
    }
    AVPacket* packet = av_packet_alloc();
    double soundSeconds = 0, most = 0;
    while (av_read_frame(format, packet) == 0) {
        const AVStream* stream = format->streams[packet->stream_index];
        const double seconds = static_cast<double>(packet->pts) * av_q2d(stream->time_base);
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            soundSeconds = std::max(soundSeconds, seconds);
        } else {
            most = std::max(most, soundSeconds - seconds);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return most;
}

// Twenty seconds of one picture: the repeats cost no pictures, yet the pictures keep up with the
// sound in the file, as a player streaming it needs.
TEST(VideoWriterStill, KeepsThePicturesBesideTheSound) {
    const std::vector<std::uint8_t> palette = greyPalette();
    const fs::path dir = makeTempDir();
    constexpr std::uint32_t kStill = 1200, kFrames = 70 + kStill + 5;
    {
        VideoWriter writer;
        ASSERT_TRUE(writer.open((dir / "v.mkv").string(), 1, VideoJob::Export)) << writer.error();
        ASSERT_TRUE(writer.startTracks(AudioFormat{})) << writer.error();
        for (std::uint32_t n = 0; n < kFrames; ++n) {
            const std::uint32_t picture = n < 70 ? n : n < 70 + kStill ? 70 : n;
            ASSERT_TRUE(writer.addFrame(noiseFrame(picture).data(), palette.data(),
                                        tickSound(n).data(), kTickFrames));
        }
        ASSERT_TRUE(writer.finish()) << writer.error();
    }
    const DecodedVideo video = decodeVideo(dir / "v.mkv", {71, 700, 1270, 1271});
    EXPECT_EQ(video.frameCount, kFrames);
    // The 70 before the still, one a second of it, the last five.
    EXPECT_EQ(video.pictureSeconds.size(), 70u + kStill / 60 + 5);
    ASSERT_EQ(video.frames.size(), 4u);
    EXPECT_EQ(video.frames[0], video.frames[1]);
    EXPECT_EQ(video.frames[0], video.frames[2]);
    EXPECT_NE(video.frames[2], video.frames[3]);
    EXPECT_LT(picturesBehindSound(dir / "v.mkv"), 0.1);
    fs::remove_all(dir);
}

struct FailureCase {
    const char* name;
    VideoJob job;
    bool smallFilesystem; // else a file size limit
};

class VideoWriterOnAFullDisk : public testing::TestWithParam<FailureCase> {};

// Frames of noise until a write fails, in a child with a file size limit or on a 3 MB tmpfs. A
// recording keeps what is whole in its file, frame for frame and sample for sample; an export
// leaves nothing; both say which file and why.
TEST_P(VideoWriterOnAFullDisk, KeepsARecordingUpToItsLastWholeFrames) {
    const FailureCase& c = GetParam();
    if (c.smallFilesystem && geteuid() != 0) {
        GTEST_SKIP() << "mounting a small filesystem needs root";
    }
    const fs::path root = makeTempDir();
    const fs::path dir = root / "out";
    fs::create_directories(dir);
    if (c.smallFilesystem && mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=3m") != 0) {
        fs::remove_all(root);
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    const fs::path file = dir / "v.mkv";
    const fs::path said = root / "error.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!c.smallFilesystem) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{3 * kMiB, 3 * kMiB};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const std::vector<std::uint8_t> palette = greyPalette();
        VideoWriter writer;
        int status = 3;
        if (writer.open(file.string(), 1, c.job) && writer.startTracks(AudioFormat{})) {
            status = 2; // the space never ran out
            for (std::uint32_t n = 0; n < 200; ++n) {
                if (!writer.addFrame(noiseFrame(n).data(), palette.data(), tickSound(n).data(),
                                     kTickFrames)) {
                    status = writer.finish() ? 4 : 0;
                    break;
                }
            }
        }
        std::ofstream(said) << writer.error();
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no start, 2: never failed, 4: finish said yes";
    std::string error;
    std::getline(std::ifstream(said), error);
    EXPECT_NE(error.find("cannot write " + file.string() + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.smallFilesystem ? "No space left on device" : "File too large"),
              std::string::npos)
        << error;

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) {
        left.push_back(entry.path().filename().string());
    }
    if (c.job == VideoJob::Export) {
        EXPECT_EQ(left, std::vector<std::string>{});
    } else {
        EXPECT_EQ(left, std::vector<std::string>{"v.mkv"});
        std::set<std::uint64_t> all;
        for (std::uint64_t n = 1; n <= 20; ++n) {
            all.insert(n);
        }
        const DecodedVideo video = decodeVideo(file, all);
        EXPECT_TRUE(video.opened) << video.error;
        EXPECT_EQ(video.videoCodec, "ffv1");
        EXPECT_GT(video.frameCount, 2u);
        ASSERT_EQ(video.frames.size(), std::min<std::uint64_t>(video.frameCount, 20));
        for (std::size_t k = 0; k < video.frames.size(); ++k) {
            const std::vector<std::uint8_t> expected = noiseFrame(static_cast<std::uint32_t>(k));
            bool same = video.frames[k].size() == expected.size() * 3;
            for (std::size_t i = 0; same && i < expected.size(); ++i) {
                same = video.frames[k][3 * i] == expected[i];
            }
            EXPECT_TRUE(same) << "frame " << k + 1;
        }
        // The header says how long the pictures are, with no trailer to read it from.
        EXPECT_NEAR(statedSeconds(file), video.frameCount * 1001.0 / 60000, 0.002);
        // The sound as given, up to about where the pictures end (a FLAC frame apart).
        const double pictureSeconds = video.frameCount * 1001.0 / 60000;
        const double soundSeconds = static_cast<double>(video.samples.size()) / 2 / 44100;
        EXPECT_NEAR(soundSeconds, pictureSeconds, 0.15);
        bool soundSame = true;
        for (std::size_t j = 0; soundSame && j < video.samples.size(); ++j) {
            soundSame = video.samples[j] == static_cast<std::int16_t>(j & 0x7fff);
        }
        EXPECT_TRUE(soundSame);
    }
    if (c.smallFilesystem) {
        umount(dir.c_str());
    }
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, VideoWriterOnAFullDisk,
    testing::Values(FailureCase{"RecordingOverAFileSizeLimit", VideoJob::Recording, false},
                    FailureCase{"RecordingOnASmallFilesystem", VideoJob::Recording, true},
                    FailureCase{"ExportOverAFileSizeLimit", VideoJob::Export, false},
                    FailureCase{"ExportOnASmallFilesystem", VideoJob::Export, true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
