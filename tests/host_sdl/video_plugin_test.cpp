// The video plugin a recording loads: where the program looks for it, what it says of a plugin it
// cannot use, and the real plugin writing a recording the headless runner's way.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "host/capture/video_plugin.h"
#include "support/sim_runner.h"
#include "support/video_reader.h"

namespace {

namespace fs = std::filesystem;

// The first argument is the program's directory, the second the install place relative to it. Only
// build holds a plugin file, so that case stays beside the program although it names an install
// place too. The usr/bin cases fall through to the joined path, which is returned without a file
// existing there. Paths compare by their text, so the ".." must be resolved: usr/bin with
// ../lib/vortelix has to come back as usr/lib/vortelix.
TEST(VideoPlugin, IsFoundBesideTheProgramElseWhereAnInstallPutsIt) {
    const fs::path root = makeTempDir();
    fs::create_directories(root / "build");
    writeFile(root / "build" / kVideoPluginFile, "");
    fs::create_directories(root / "usr/bin");
    struct Case {
        const char* program;
        const char* installed;
        fs::path expected;
    };
    const Case cases[] = {
        {"build", "../lib/x86_64-linux-gnu/vortelix", root / "build" / kVideoPluginFile},
        {"usr/bin", "../lib/x86_64-linux-gnu/vortelix",
         root / "usr/lib/x86_64-linux-gnu/vortelix" / kVideoPluginFile},
        {"usr/bin", "../lib/vortelix", root / "usr/lib/vortelix" / kVideoPluginFile},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(videoPluginFileFor(root / c.program, c.installed), c.expected)
            << c.program << " " << c.installed;
    }
    fs::remove_all(root);
}

TEST(VideoPlugin, SaysWhyItCannotUseAFile) {
    const fs::path root = makeTempDir();
    // The literal is split because a hex escape takes every hex digit that follows: joined, the E
    // of ELF would be read as part of \x7f.
    writeFile(root / "damaged.so", "\x7f"
                                   "ELF but nothing after it");
    struct Case {
        fs::path file;
        std::string says;
        bool missing; // the package that installs the plugin is named
    };
    const std::string needed = "recording needs the vortelix-video package: the video plugin ";
    // The directory itself stands for a path that exists but is no file, and is reported as
    // missing like an absent one. A file that is there but unusable leaves the flag false, since
    // installing the package is not the answer to it.
    const Case cases[] = {
        {root / "absent.so", needed + (root / "absent.so").string() + " is missing", true},
        {root, needed + root.string() + " is missing", true},
        {root / "damaged.so",
         "cannot record: the video plugin does not load: " + (root / "damaged.so").string(), false},
        {NO_ENTRY_FIXTURE_PATH,
         "cannot record: " + std::string(NO_ENTRY_FIXTURE_PATH) + " is no video plugin of vortelix",
         false},
        {OTHER_BUILD_FIXTURE_PATH,
         "cannot record: the video plugin " + std::string(OTHER_BUILD_FIXTURE_PATH) +
             " is from another build of vortelix",
         false},
    };
    for (const Case& c : cases) {
        VideoPluginError error;
        EXPECT_EQ(videoPluginOutput(c.file, error), nullptr) << c.file;
        // The loader's own words, then the system's reason where it gives one.
        EXPECT_EQ(error.message.substr(0, c.says.size()), c.says) << c.file;
        EXPECT_EQ(error.missing, c.missing) << c.file;
        // Refused files are not kept: asked again, the same answer.
        VideoPluginError again;
        // A fresh error object is passed, so the equal message has to come from this second call
        // and not be left over from the first.
        EXPECT_EQ(videoPluginOutput(c.file, again), nullptr) << c.file;
        EXPECT_EQ(again.message, error.message) << c.file;
    }
    fs::remove_all(root);
}

// Three frames, the middle one repeated, with a second of a 22,050 Hz mono tone's worth of
// samples each, through two writers from the plugin loaded once.
TEST(VideoPlugin, TheRealPluginWritesARecording) {
    const fs::path root = makeTempDir();
    std::array<std::uint8_t, 768> palette{};
    // Colour n is the grey n, n, n: bytes 21 to 23 all hold 7, so shade 7 has the same value in
    // each channel.
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i / 3);
    }
    std::vector<std::uint8_t> pixels(kCapturePixels);
    std::vector<std::uint8_t> samples(2 * 368);
    // Only the second byte of each two-byte sample is set. As i is even, it runs 0, 2, up to 62
    // and starts again every 32 samples.
    for (std::size_t i = 0; i < samples.size(); i += 2) {
        samples[i + 1] = static_cast<std::uint8_t>(i % 64);
    }
    for (const char* name : {"first.mkv", "second.mkv"}) {
        VideoPluginError error;
        std::unique_ptr<VideoOutput> output = videoPluginOutput(VIDEO_PLUGIN_PATH, error);
        ASSERT_NE(output, nullptr) << error.message;
        EXPECT_EQ(error.message, "");
        EXPECT_FALSE(error.missing);
        const fs::path file = root / name;
        ASSERT_TRUE(output->open(file.string(), 1, VideoJob::Recording)) << output->error();
        ASSERT_TRUE(output->startTracks(AudioFormat{22050, 1, 16})) << output->error();
        // The repeated 9 must still count as a frame of its own, with its own 368 samples.
        for (const std::uint8_t shade : {7, 9, 9}) {
            std::fill(pixels.begin(), pixels.end(), shade);
            ASSERT_TRUE(output->addFrame(pixels.data(), palette.data(), samples.data(), 368))
                << output->error();
        }
        EXPECT_EQ(output->framesWritten(), 3u);
        // The file is read back while the writer still exists, so finish() alone has to leave it
        // complete.
        ASSERT_TRUE(output->finish()) << output->error();

        // Frames are asked for counting from 1: the first has shade 7, the third shade 9.
        const DecodedVideo video = decodeVideo(file, {1, 3});
        ASSERT_TRUE(video.opened) << video.error;
        EXPECT_EQ(video.videoCodec, "ffv1");
        EXPECT_EQ(video.audioCodec, "flac");
        EXPECT_EQ(video.frameCount, 3u);
        EXPECT_EQ(video.sampleRate, 22050);
        EXPECT_EQ(video.channels, 1);
        // No sample may be dropped or padded: 3 times 368 is 1104.
        EXPECT_EQ(video.samples.size(), 3u * 368);
        ASSERT_EQ(video.frames.size(), 2u);
        EXPECT_EQ(video.frames[0][0], 7);
        EXPECT_EQ(video.frames[1][0], 9);
    }
    fs::remove_all(root);
}

} // namespace
