// --video: every tick as a frame of a video in the format its name chooses, read back with
// FFmpeg's libraries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "host/capture/progress_line.h"
#include "pc/little_endian.h"
#include "support/fixture_disk.h"
#include "support/png_reader.h"
#include "support/sim_runner.h"
#include "support/video_reader.h"

namespace {

namespace fs = std::filesystem;

SimResult runTestProgram(const fs::path& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {}) {
    return runProgram(SIM_TEST_PROGRAM_PATH, dir, args, {}, environment);
}

// floor(ticks * rate / 59.94): the samples the host mixes in that many ticks.
std::uint64_t samplesIn(std::uint64_t ticks, std::uint64_t rateHz) {
    // Multiplying before the one division keeps the sum in integers and rounds down once, at the
    // end: 300 ticks at 44100 Hz give 1,323,000,000 / 5994 = 220,720. The result counts samples
    // per channel, so callers multiply by the channels.
    return ticks * rateHz * 100 / 5994;
}

// The 16-bit samples a WAV file's data holds, as FLAC gives them back (8-bit ones shifted up).
std::vector<std::int16_t> wavSamples(const fs::path& file, int bits) {
    const std::vector<std::uint8_t> bytes = readBytes(file);
    std::vector<std::int16_t> samples;
    // The data is taken to start at byte 44. A shorter or missing header gives no samples, so the
    // caller's count check fails instead of the loops starting past the end.
    if (bytes.size() < 44) {
        return samples;
    }
    if (bits == 8) {
        for (std::size_t i = 44; i < bytes.size(); ++i) {
            // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            samples.push_back(static_cast<std::int16_t>((bytes[i] - 128) * 256));
        }
    } else {
        // The i + 1 bound drops an odd last byte rather than reading beyond the vector.
        for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
            samples.push_back(static_cast<std::int16_t>(readLe16(bytes.data() + i)));
        }
    }
    return samples;
}

// Names only, not recursive and including hidden files. They are sorted because directory_iterator
// gives no fixed order, and callers compare the whole list.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// --snap T:T for each tick: the screen of tick T in the file named T.
void addSnaps(std::vector<std::string>& args, const std::set<std::uint64_t>& ticks) {
    for (std::uint64_t tick : ticks) {
        args.insert(args.end(), {"--snap", std::to_string(tick) + ":" + std::to_string(tick)});
    }
}

// How a decoded RGB frame differs from its snap scaled by nearest neighbour.
struct SnapDifference {
    std::size_t differing = 0; // pixels not the same
    double meanError = 0;      // of a colour channel, 0..255
};

SnapDifference differenceFromSnap(const std::vector<std::uint8_t>& frame, const DecodedPng& snap,
                                  int scale) {
    SnapDifference difference;
    double error = 0;
    for (std::size_t y = 0; y < static_cast<std::size_t>(480 * scale); ++y) {
        for (std::size_t x = 0; x < static_cast<std::size_t>(640 * scale); ++x) {
            const std::uint8_t* got = frame.data() + (y * 640 * scale + x) * 3;
            const std::uint8_t* want = snap.pixels.data() + ((y / scale) * 640 + x / scale) * 3;
            difference.differing += !std::equal(got, got + 3, want);
            for (int k = 0; k < 3; ++k) {
                error += std::abs(got[k] - want[k]);
            }
        }
    }
    difference.meanError = error / static_cast<double>(frame.size());
    return difference;
}

// Each picture is shown a whole number of frames, k x 1001/60000 s, after the first (Matroska
// rounds times to the millisecond), and later than the one before.
void expectPicturesOnTheFrameGrid(const std::vector<double>& seconds) {
    ASSERT_FALSE(seconds.empty());
    double before = -1;
    for (const double time : seconds) {
        const double after = time - seconds.front();
        const double frame = std::round(after * 60000 / 1001);
        ASSERT_NEAR(after, frame * 1001 / 60000, 0.0005 + 1e-9) << "at " << time << " s";
        ASSERT_GT(after, before);
        before = after;
    }
}

class VideoFrames : public testing::TestWithParam<int> {};

// Frame T of the file is the screen --snap T writes, scaled by nearest neighbour.
TEST_P(VideoFrames, AreTheSnapsOfTheirTicks) {
    const int scale = GetParam();
    const auto dir = makeTempDir();
    const std::set<std::uint64_t> ticks = {1, 2, 33, 64, 90};
    std::vector<std::string> args = {"--video", "v.mkv", "--frames", "90", "--key", "40:2A"};
    if (scale != 1) {
        args.insert(args.end(), {"--scale", std::to_string(scale)});
    }
    addSnaps(args, ticks);
    const SimResult result = runTestProgram(dir, args);
    ASSERT_EQ(result.status, 0) << result.err;
    const DecodedVideo video = decodeVideo(dir / "v.mkv", ticks);
    ASSERT_TRUE(video.opened) << video.error;
    EXPECT_EQ(video.container, "matroska,webm");
    EXPECT_EQ(video.videoCodec, "ffv1");
    EXPECT_EQ(video.width, 640 * scale);
    EXPECT_EQ(video.height, 480 * scale);
    ASSERT_EQ(video.frames.size(), ticks.size());
    std::size_t index = 0;
    for (std::uint64_t tick : ticks) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        const DecodedPng snap = decodePng(dir / std::to_string(tick));
        ASSERT_EQ(snap.pixels.size(), 640u * 480 * 3);
        const std::vector<std::uint8_t>& frame = video.frames[index++];
        ASSERT_EQ(frame.size(), snap.pixels.size() * scale * scale);
        EXPECT_EQ(differenceFromSnap(frame, snap, scale).differing, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, VideoFrames, testing::Values(1, 2, 3));

// The string configures the program and the numbers are what the test expects, so both must
// describe the same format.
struct SoundCase {
    const char* format; // SIM_AUDIO: rate,channels,bits
    int rateHz, channels, bits;
};

class VideoSound : public testing::TestWithParam<SoundCase> {};

// One frame a tick at 60000/1001 per second, and the sound track holds every sample the WAV
// file holds: the two tracks last the same within one frame.
TEST_P(VideoSound, HoldsEveryTickAndEverySample) {
    const SoundCase& c = GetParam();
    const auto dir = makeTempDir();
    const SimResult result =
        runTestProgram(dir, {"--video", "v.mkv", "--wav", "w.wav", "--frames", "300"},
                       {std::string("SIM_AUDIO=") + c.format, "SIM_PROBE_AUDIO=1"});
    ASSERT_EQ(result.status, 0) << result.err;
    const DecodedVideo video = decodeVideo(dir / "v.mkv");
    ASSERT_TRUE(video.opened) << video.error;
    EXPECT_EQ(video.frameCount, 300u);
    EXPECT_EQ(video.rateNumerator, 60000);
    EXPECT_EQ(video.rateDenominator, 1001);
    expectPicturesOnTheFrameGrid(video.pictureSeconds);
    EXPECT_EQ(video.audioCodec, "flac");
    EXPECT_EQ(video.sampleRate, c.rateHz);
    EXPECT_EQ(video.channels, c.channels);
    const std::vector<std::int16_t> wav = wavSamples(dir / "w.wav", c.bits);
    EXPECT_EQ(wav.size(), samplesIn(300, c.rateHz) * c.channels);
    EXPECT_TRUE(video.samples == wav) << video.samples.size() << " samples, the WAV " << wav.size();
    const double videoSeconds = 300 * 1001.0 / 60000;
    const double soundSeconds = static_cast<double>(video.samples.size()) / c.channels / c.rateHz;
    EXPECT_LT(std::abs(videoSeconds - soundSeconds), 1001.0 / 60000);
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoSound,
                         testing::Values(SoundCase{"44100,2,16", 44100, 2, 16},
                                         SoundCase{"22050,1,8", 22050, 1, 8},
                                         SoundCase{"48000,2,8", 48000, 2, 8},
                                         SoundCase{"11025,1,16", 11025, 1, 16}),
                         [](const testing::TestParamInfo<SoundCase>& info) {
                             // Builds names such as 44100Hz2x16; GoogleTest accepts only letters,
                             // digits and underscores here, and each name must be unique.
                             const SoundCase& c = info.param;
                             return std::to_string(c.rateHz) + "Hz" + std::to_string(c.channels) +
                                    "x" + std::to_string(c.bits);
                         });

struct FormatCase {
    const char* name;
    const char* file;
    std::vector<std::string> extra; // more options
    const char* sound;              // SIM_AUDIO
    const char* container;
    const char* videoCodec;
    const char* audioCodec;
    const char* pixelFormat;
    int scale;           // what the frames are of the screen
    int soundRateHz;     // the file's
    double meanErrorMax; // of a colour channel, 0..255, against --snap
    // The sound's level against the WAV's: the test sound is broadband, so a low rate made 48,000
    // Hz and coded loses more of it.
    double levelTolerance = 0.1;
};

class VideoFormats : public testing::TestWithParam<FormatCase> {};

// The top-level boxes of an MP4 file, in order.
std::vector<std::string> mp4Boxes(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> boxes;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const std::uint64_t size = std::uint64_t{bytes[at]} << 24 | bytes[at + 1] << 16 |
                                   bytes[at + 2] << 8 | bytes[at + 3];
        boxes.emplace_back(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        if (size < 8) {
            break;
        }
        at += size;
    }
    return boxes;
}

double rms(const std::vector<std::int16_t>& samples) {
    double sum = 0;
    for (const std::int16_t sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

// Each format's file holds its codecs at its scale and rate, its frames are the snaps of their
// ticks (exactly, or close for the lossy ones), and its sound is the run's, as long as the video.
TEST_P(VideoFormats, HoldTheRunInTheirCodecs) {
    const FormatCase& c = GetParam();
    const auto dir = makeTempDir();
    const std::set<std::uint64_t> ticks = {2, 64, 120};
    std::vector<std::string> args = {"--video",  c.file, "--wav", "w.wav",
                                     "--frames", "120",  "--key", "40:2A"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    addSnaps(args, ticks);
    const SimResult result =
        runTestProgram(dir, args, {std::string("SIM_AUDIO=") + c.sound, "SIM_PROBE_AUDIO=1"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const DecodedVideo video = decodeVideo(dir / c.file, ticks);
    ASSERT_TRUE(video.opened) << video.error;
    EXPECT_EQ(video.container, c.container);
    EXPECT_EQ(video.videoCodec, c.videoCodec);
    EXPECT_EQ(video.audioCodec, c.audioCodec);
    EXPECT_EQ(video.pixelFormat, c.pixelFormat);
    EXPECT_EQ(video.width, 640 * c.scale);
    EXPECT_EQ(video.height, 480 * c.scale);
    EXPECT_EQ(video.frameCount, 120u);
    // What ffprobe reports as r_frame_rate and avg_frame_rate.
    EXPECT_EQ(video.rateNumerator, 60000);
    EXPECT_EQ(video.rateDenominator, 1001);
    EXPECT_EQ(video.averageNumerator, 60000);
    EXPECT_EQ(video.averageDenominator, 1001);
    expectPicturesOnTheFrameGrid(video.pictureSeconds);
    ASSERT_EQ(video.frames.size(), ticks.size());
    std::size_t index = 0;
    for (std::uint64_t tick : ticks) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        const DecodedPng snap = decodePng(dir / std::to_string(tick));
        ASSERT_EQ(snap.pixels.size(), 640u * 480 * 3);
        const std::vector<std::uint8_t>& frame = video.frames[index++];
        ASSERT_EQ(frame.size(), snap.pixels.size() * c.scale * c.scale);
        const SnapDifference difference = differenceFromSnap(frame, snap, c.scale);
        if (c.meanErrorMax == 0) {
            EXPECT_EQ(difference.differing, 0u);
        } else {
            EXPECT_LT(difference.meanError, c.meanErrorMax);
        }
    }
    EXPECT_EQ(video.sampleRate, c.soundRateHz);
    EXPECT_EQ(video.channels, 2);
    const double videoSeconds = 120 * 1001.0 / 60000;
    const double soundSeconds = static_cast<double>(video.samples.size()) / 2 / c.soundRateHz;
    // Lossy sound carries its encoder's delay and pads its last frame: at most two frames more.
    EXPECT_GE(soundSeconds, videoSeconds - 1001.0 / 60000);
    EXPECT_LT(soundSeconds, videoSeconds + 0.05);
    // The same sound: about as loud as the WAV.
    const double wavLevel = rms(wavSamples(dir / "w.wav", 16));
    ASSERT_GT(wavLevel, 100);
    EXPECT_NEAR(rms(video.samples) / wavLevel, 1.0, c.levelTolerance);
    if (std::string(c.container).starts_with("mov")) {
        const std::vector<std::string> boxes = mp4Boxes(readBytes(dir / c.file));
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
        ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end());
        EXPECT_LT(moov, mdat) << "the index comes first";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, VideoFormats,
    testing::Values(
        FormatCase{
            "Mkv", "v.mkv", {}, "44100,2,16", "matroska,webm", "ffv1", "flac", "bgr0", 1, 44100, 0},
        FormatCase{"Mp4",
                   "v.mp4",
                   {},
                   "44100,2,16",
                   "mov,mp4,m4a,3gp,3g2,mj2",
                   "h264",
                   "aac",
                   "yuv420p",
                   2,
                   44100,
                   2.0},
        FormatCase{"Mp4InCapitalsAt22050Hz",
                   "V.MP4",
                   {},
                   "22050,2,16",
                   "mov,mp4,m4a,3gp,3g2,mj2",
                   "h264",
                   "aac",
                   "yuv420p",
                   2,
                   22050,
                   2.0},
        FormatCase{"Mp4AtAnOddRate",
                   "v.mp4",
                   {"--scale", "1"},
                   "11111,2,16",
                   "mov,mp4,m4a,3gp,3g2,mj2",
                   "h264",
                   "aac",
                   "yuv420p",
                   1,
                   48000,
                   6.0,
                   0.35},
        FormatCase{"Webm",
                   "v.webm",
                   {},
                   "22050,2,16",
                   "matroska,webm",
                   "vp9",
                   "opus",
                   "yuv420p",
                   2,
                   48000,
                   3.0},
        FormatCase{"WebmAt3x",
                   "v.WebM",
                   {"--scale", "3"},
                   "44100,2,16",
                   "matroska,webm",
                   "vp9",
                   "opus",
                   "yuv420p",
                   3,
                   48000,
                   4.0}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// A name no format has ends the run before it starts, and makes nothing.
TEST(Video, RefusesAnUnknownFormat) {
    for (const char* file : {"v.avi", "v"}) {
        const auto dir = makeTempDir();
        const SimResult result = runTestProgram(dir, {"--video", file, "--frames", "20"});
        EXPECT_EQ(result.status, 2) << file;
        EXPECT_NE(
            result.err.find(std::string(file) + ": unknown video format (use .mkv, .mp4 or .webm)"),
            std::string::npos)
            << result.err;
        EXPECT_TRUE(filesIn(dir).empty());
    }
}

TEST(Video, TwoRunsGiveTheSameBytes) {
    const auto dir = makeTempDir();
    for (const char* name : {"a.mkv", "b.mkv"}) {
        const SimResult result = runTestProgram(dir, {"--video", name, "--frames", "120"});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    const std::string a = readFile(dir / "a.mkv");
    // Without a minimum size, two empty files would pass as equal.
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == readFile(dir / "b.mkv"));
}

TEST(Video, CombinesWithTheOtherOptions) {
    const auto dir = makeTempDir();
    const SimResult result =
        runTestProgram(dir, {"--video", "v.mkv", "--trace", "t", "--text", "page", "--dump", "5:d",
                             "--key", "7:01", "--frames", "50"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(decodeVideo(dir / "v.mkv").frameCount, 7u) << "Esc at tick 7 ends the run";
    // 80 by 25 cells of two bytes each.
    EXPECT_EQ(readFile(dir / "page").size(), 4000u);
    // One byte per pixel, then 256 DAC entries of three components. Tick 5 comes before the Esc,
    // so the dump is still of the graphics screen.
    EXPECT_EQ(readFile(dir / "d").size(), 640u * 480 + 768);
    EXPECT_NE(readFile(dir / "t").find("7 exit 0"), std::string::npos);
}

// Without a terminal on stderr there is no progress line: stderr stays empty.
TEST(Video, WritesNoProgressWhenStderrIsNoTerminal) {
    const auto dir = makeTempDir();
    const SimResult result = runTestProgram(dir, {"--video", "v.mkv", "--frames", "20"});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST(Video, RefusesABadScale) {
    for (const char* scale : {"0", "9", "-1", "x", "2x"}) {
        // A fresh folder for each value, so the check for no files sees only this run. A refused
        // scale must end the run before any output is created.
        const auto dir = makeTempDir();
        const SimResult result = runTestProgram(dir, {"--video", "v.mkv", "--scale", scale});
        EXPECT_EQ(result.status, 2) << scale;
        EXPECT_NE(result.err.find("--scale"), std::string::npos) << result.err;
        EXPECT_TRUE(filesIn(dir).empty());
    }
}

TEST(Video, AFolderThatDoesNotExistEndsTheRunAtOnce) {
    const auto dir = makeTempDir();
    const SimResult result =
        runTestProgram(dir, {"--video", "no/such/v.mkv", "--frames", "20", "--trace", "t"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot create "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("no/such/v.mkv: No such file or directory"), std::string::npos)
        << result.err;
    // The trace file is still created; nothing else may be, not even a temporary.
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"t"});
}

// A halt ends the process without its exit routines: the trace and the sound so far are put in
// place, and the video, which cannot be finished, leaves nothing, not even its temporary.
TEST(Video, AHaltKeepsTheTraceAndTheSoundAndLeavesNoVideo) {
    const auto dir = makeTempDir();
    const SimResult result = runTestProgram(
        dir, {"--video", "v.mkv", "--wav", "w.wav", "--trace", "t"}, {"SIM_SCENARIO=divide"});
    EXPECT_EQ(result.status, 200) << result.err;
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"t", "w.wav"}));
    EXPECT_NE(readFile(dir / "t").find("exit 200"), std::string::npos);
    EXPECT_EQ(readFile(dir / "w.wav").substr(0, 4), "RIFF");
}

// A runner installed without the plugin's package: the run ends before the program starts,
// naming the package and where the plugin was looked for, and writes nothing.
TEST(Video, WithoutThePluginNamesItsPackage) {
    const auto dir = makeTempDir();
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    fs::copy_file(SIM_TEST_PROGRAM_PATH, bin / "vortelix-sim");
    const fs::path run = dir / "run";
    fs::create_directories(run);
    const SimResult result = runProgram((bin / "vortelix-sim").string(), run,
                                        {"--video", "v.mkv", "--frames", "20", "--trace", "t"});
    const fs::path plugin =
        (bin / VORTELIX_PLUGIN_FROM_BIN / "vortelix-video.so").lexically_normal();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "vortelix-sim: recording needs the vortelix-video package: the video "
                          "plugin " +
                              plugin.string() + " is missing\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(filesIn(run), std::vector<std::string>{"t"});
    EXPECT_EQ(readBytes(run / "t").size(), 0u) << "the program never started";
}

struct FullCase {
    const char* name;
    const char* script; // sh: makes the space run out, then runs "$@" in the current folder
    bool needsRoot;
};

class VideoOnAFullDisk : public testing::TestWithParam<FullCase> {};

// The write that fails ends the run with the reason and status 1, and neither the file nor its
// temporary stays behind.
TEST_P(VideoOnAFullDisk, EndsWithAMessageAndLeavesNothing) {
    const FullCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) {
        GTEST_SKIP() << "mounting a small filesystem needs root";
    }
    // Even root may be refused a mount namespace, so it is tried first and the case skipped rather
    // than failed.
    if (c.needsRoot && std::system("unshare -m true 2>/dev/null") != 0) {
        GTEST_SKIP() << "no mount namespace here";
    }
    const auto dir = makeTempDir();
    // With sh -c, the word after the script becomes $0, so "$@" is the program and its options.
    std::vector<std::string> args = {"-c",      c.script, "sh",       SIM_TEST_PROGRAM_PATH,
                                     "--video", "v.mkv",  "--frames", "2000"};
    // Under unshare the arguments gain "-m /bin/sh" in front, and the mount then lives in a
    // private namespace that goes away with its last process.
    const SimResult result = runProgram(c.needsRoot ? "/usr/bin/unshare" : "/bin/sh", dir,
                                        c.needsRoot ? [&] {
                                            args.insert(args.begin(), {"-m", "/bin/sh"});
                                            return args;
                                        }()
                                                    : args);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("cannot write "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("v.mkv: "), std::string::npos) << result.err;
    // What was left in the folder the program wrote to, listed by the script.
    EXPECT_EQ(result.out, "left:\n");
}

// Ignoring XFSZ, which the program inherits, makes a write over the limit fail with an error
// instead of killing the process. Both scripts save $? before echo overwrites it, and ls -A also
// shows hidden names.
INSTANTIATE_TEST_SUITE_P(
    Ways, VideoOnAFullDisk,
    testing::Values(
        FullCase{"FileSizeLimit",
                 "trap '' XFSZ; ulimit -f 2000; \"$@\"; s=$?; echo left:; ls -A; exit $s", false},
        FullCase{"SmallFilesystem",
                 "mkdir full && mount -t tmpfs -o size=2m tmpfs full && cd full && \"$@\"; "
                 "s=$?; echo left:; ls -A; exit $s",
                 true}),
    [](const testing::TestParamInfo<FullCase>& info) { return std::string(info.param.name); });

// Speed is frame / 59.94 / real seconds: 7000 frames in 10 s give 11.7. The percentage stops at
// 100, a total of 0 leaves it out, and zero elapsed time gives 0.0 rather than a division by zero.
TEST(VideoProgress, TellsFramePercentAndSpeed) {
    const struct {
        std::uint64_t frame, total;
        double realSeconds;
        const char* text;
    } cases[] = {
        {600, 6000, 1.0, "frame 600 (10%), 10.0x real time"},
        {5994, 5994, 10.0, "frame 5994 (100%), 10.0x real time"},
        {7000, 5994, 10.0, "frame 7000 (100%), 11.7x real time"}, // the credits after --frames
        {1, 100000, 0.0, "frame 1 (0%), 0.0x real time"},
        {1201, 0, 2.0, "frame 1201, 10.0x real time"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progressText(c.frame, c.total, c.realSeconds), c.text);
    }
}

} // namespace

struct StillCase {
    const char* name;
    const char* file;
    const char* scale;
    bool pictureEveryFrame; // the lossy formats keep a constant rate (one case for both: they
                            // share their picture path)
};

class VideoStills : public testing::TestWithParam<StillCase> {};

// The program on a disk, to its closing: its screens stand still for many frames.
TEST_P(VideoStills, CostNoPictureInTheLosslessFile) {
    const StillCase& c = GetParam();
    fixture::DiskOptions options;
    options.sound = fixture::SoundChoice::SoundBlaster16;
    const fixture::FixtureDisk disk(options);
    const auto dir = makeTempDir();
    // Ticks in the first second, in runs of repeats and at their ends, at the end of the file.
    const std::set<std::uint64_t> ticks = {1,   59,  60,  61,   100,  119,  120,  125,
                                           130, 195, 196, 1600, 1655, 1700, 2110, 2121};
    std::vector<std::string> args = {
        "--video", (dir / c.file).string(), "--frames", "400", "--scale", c.scale};
    for (const std::uint64_t tick : ticks) {
        args.insert(args.end(),
                    {"--snap", std::to_string(tick) + ":" + (dir / std::to_string(tick)).string()});
    }
    const SimResult result = runSim(disk.dir(), args);
    ASSERT_EQ(result.status, 0) << result.err;
    const DecodedVideo video =
        decodeVideo(dir / c.file, c.pictureEveryFrame ? std::set<std::uint64_t>{} : ticks);
    ASSERT_TRUE(video.opened) << video.error;
    // What ffprobe reports as r_frame_rate and avg_frame_rate.
    EXPECT_EQ(video.rateNumerator, 60000);
    EXPECT_EQ(video.rateDenominator, 1001);
    EXPECT_EQ(video.averageNumerator, 60000);
    EXPECT_EQ(video.averageDenominator, 1001);
    expectPicturesOnTheFrameGrid(video.pictureSeconds);
    ASSERT_EQ(video.frameCount, 2121u);
    if (c.pictureEveryFrame) {
        EXPECT_EQ(video.pictureSeconds.size(), video.frameCount);
        return;
    }
    // Which frames have a picture of their own (from 1).
    std::set<std::uint64_t> pictures;
    for (const double time : video.pictureSeconds) {
        pictures.insert(static_cast<std::uint64_t>(std::lround(time * 60000 / 1001)) + 1);
    }
    EXPECT_LT(pictures.size(), video.frameCount / 2) << "the stills cost a picture each";
    for (std::uint64_t frame = 1; frame <= 60; ++frame) {
        EXPECT_EQ(pictures.count(frame), 1u) << "frame " << frame << ": the first second is whole";
    }
    EXPECT_EQ(*pictures.rbegin(), video.frameCount) << "the last frame has its own";
    for (auto at = pictures.begin(); std::next(at) != pictures.end(); ++at) {
        EXPECT_LE(*std::next(at) - *at, 60u) << "a still gets its picture again each second";
    }
    std::size_t inRuns = 0;
    ASSERT_EQ(video.frameNumbers, std::vector<std::uint64_t>(ticks.begin(), ticks.end()));
    for (std::size_t k = 0; k < video.frames.size(); ++k) {
        const std::uint64_t tick = video.frameNumbers[k];
        SCOPED_TRACE("tick " + std::to_string(tick));
        inRuns += pictures.count(tick) == 0;
        const DecodedPng snap = decodePng(dir / std::to_string(tick));
        ASSERT_EQ(snap.pixels.size(), 640u * 480 * 3);
        EXPECT_EQ(differenceFromSnap(video.frames[k], snap, 1).differing, 0u);
    }
    EXPECT_GE(inRuns, 6u) << "the ticks inside runs of repeats";
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoStills,
                         testing::Values(StillCase{"Mkv", "v.mkv", "1", false},
                                         StillCase{"Mp4", "v.mp4", "1", true}),
                         [](const testing::TestParamInfo<StillCase>& info) {
                             return info.param.name;
                         });
