/*
 * Checks parseSimOptions both ways: from command-line words to a filled SimOptions, or to a
 * refusal with a reason. A good case carries its words and a check function; one shared test
 * parses the words and hands the result to that check. A bad case is just a list of words, and it
 * must give no options and a non-empty error. Video extensions have a separate test because their
 * message is compared in full.
 */
#include <gtest/gtest.h>

#include "host/sim/options.h"

namespace {

struct GoodCase {
    const char* name;
    std::vector<std::string> arguments;
    // A plain function pointer, so the lambdas below cannot capture and see only the options
    // passed in.
    void (*check)(const SimOptions&);
};

class GoodOptions : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodOptions, Parse) {
    std::string error;
    const std::optional<SimOptions> options = parseSimOptions(GetParam().arguments, error);
    // Must be fatal: the next line dereferences the optional, which has to hold a value by then.
    ASSERT_TRUE(options.has_value()) << error;
    GetParam().check(*options);
}

// Each name becomes part of a test name, so it must be unique and free of dashes and spaces. The
// scale cases fix a default by extension, 1 for mkv and 2 for mp4 and webm in either letter case,
// which an explicit --scale overrides whether it comes before or after --video.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodOptions,
    testing::Values(
        GoodCase{"Defaults",
                 {},
                 [](const SimOptions& o) {
                     EXPECT_EQ(o.closeAfterTick, 100000u);
                     EXPECT_EQ(o.calendarAtTickZero, 1000000000);
                     EXPECT_TRUE(o.keys.empty());
                     EXPECT_TRUE(o.captures.empty());
                     EXPECT_TRUE(o.traceFile.empty());
                     EXPECT_EQ(o.action, SimAction::Run);
                 }},
        GoodCase{"Help",
                 {"--frames", "3", "--help"},
                 [](const SimOptions& o) { EXPECT_EQ(o.action, SimAction::Help); }},
        GoodCase{
            "ShortHelp", {"-h"}, [](const SimOptions& o) { EXPECT_EQ(o.action, SimAction::Help); }},
        GoodCase{"Version",
                 {"--version"},
                 [](const SimOptions& o) { EXPECT_EQ(o.action, SimAction::Version); }},
        GoodCase{"UniquePrefixAndEndOfOptions",
                 {"--fr", "12", "--"},
                 [](const SimOptions& o) { EXPECT_EQ(o.closeAfterTick, 12u); }},
        GoodCase{"KeysRepeatInOrder",
                 {"--key", "7:3d,BD", "--key", "0:1", "--key=7:e0"},
                 [](const SimOptions& o) {
                     // Fatal, so the indexing below stays inside the vector. Keys keep
                     // command-line order and are not sorted by tick: 7, 0, 7. Bytes are
                     // hexadecimal in either case, and a single digit is enough, so "1" is 0x01.
                     ASSERT_EQ(o.keys.size(), 3u);
                     EXPECT_EQ(o.keys[0].tick, 7u);
                     EXPECT_EQ(o.keys[0].bytes, (std::vector<std::uint8_t>{0x3D, 0xBD}));
                     EXPECT_EQ(o.keys[1].tick, 0u);
                     EXPECT_EQ(o.keys[1].bytes, std::vector<std::uint8_t>{0x01});
                     EXPECT_EQ(o.keys[2].bytes, std::vector<std::uint8_t>{0xE0});
                 }},
        GoodCase{"DumpsAndSnapsKeepTheirFiles",
                 {"--dump", "3:a.bin", "--snap", "3:shot:1.png", "--dump", "900:b"},
                 [](const SimOptions& o) {
                     // Dumps and snaps share one list in command-line order, told apart by png.
                     // Only the first colon splits: "3:shot:1.png" is tick 3 and file
                     // "shot:1.png".
                     ASSERT_EQ(o.captures.size(), 3u);
                     EXPECT_EQ(o.captures[0].file, "a.bin");
                     EXPECT_FALSE(o.captures[0].png);
                     EXPECT_EQ(o.captures[1].file, "shot:1.png");
                     EXPECT_TRUE(o.captures[1].png);
                     EXPECT_EQ(o.captures[2].tick, 900u);
                 }},
        GoodCase{"SingleValues",
                 {"--trace", "t.txt", "--frames", "0", "--wav", "o.wav", "--text", "x.bin",
                  "--clock", "-5"},
                 [](const SimOptions& o) {
                     EXPECT_EQ(o.traceFile, "t.txt");
                     EXPECT_EQ(o.closeAfterTick, 0u);
                     EXPECT_EQ(o.wavFile, "o.wav");
                     EXPECT_EQ(o.textFile, "x.bin");
                     // The word after --clock is its value even when it starts with a dash.
                     EXPECT_EQ(o.calendarAtTickZero, -5);
                 }},
        GoodCase{"LosslessVideoAtOneTimes",
                 {"--video", "v.mkv"},
                 [](const SimOptions& o) { EXPECT_EQ(o.videoScale, 1); }},
        GoodCase{"Mp4AtTwoTimes",
                 {"--video", "v.mp4"},
                 [](const SimOptions& o) { EXPECT_EQ(o.videoScale, 2); }},
        GoodCase{"WebmInCapitalsAtTwoTimes",
                 {"--video", "dir.x/V.WebM"},
                 [](const SimOptions& o) { EXPECT_EQ(o.videoScale, 2); }},
        GoodCase{"AnExplicitScaleWinsAfterTheVideo",
                 {"--video", "v.mp4", "--scale", "1"},
                 [](const SimOptions& o) { EXPECT_EQ(o.videoScale, 1); }},
        GoodCase{"AnExplicitScaleWinsBeforeTheVideo",
                 {"--scale", "3", "--video", "v.mkv"},
                 [](const SimOptions& o) { EXPECT_EQ(o.videoScale, 3); }}),
    [](const testing::TestParamInfo<GoodCase>& info) { return info.param.name; });

class BadOptions : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadOptions, AreRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(parseSimOptions(GetParam(), error).has_value());
    EXPECT_FALSE(error.empty());
}

// Some refusals are less obvious. "3:123" has three digits for one byte, and "3:12," ends in an
// empty byte. 4294967296 is 2^32, one more than 32 bits hold. "--t" could be --trace or --text.
// After "--" the words "--frames" and "1" are plain arguments, and two of those are one too many.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptions,
    testing::Values(
        std::vector<std::string>{"--bogus"}, std::vector<std::string>{"disk", "more"},
        std::vector<std::string>{"--key"}, std::vector<std::string>{"--key", "3"},
        std::vector<std::string>{"--key", "3:"}, std::vector<std::string>{"--key", "3:1G"},
        std::vector<std::string>{"--key", "3:123"}, std::vector<std::string>{"--key", "3:12,"},
        std::vector<std::string>{"--key", "-1:12"}, std::vector<std::string>{"--key", "x:12"},
        std::vector<std::string>{"--key", ":12"}, std::vector<std::string>{"--dump", "3"},
        std::vector<std::string>{"--dump", "3:"}, std::vector<std::string>{"--snap", "+3:a.png"},
        std::vector<std::string>{"--frames", "ten"}, std::vector<std::string>{"--frames", "-1"},
        std::vector<std::string>{"--frames", "99999999999999999999999"},
        std::vector<std::string>{"--clock", "4294967296"}, std::vector<std::string>{"--clock", ""},
        std::vector<std::string>{"--trace", "a", "--trace", "b"},
        std::vector<std::string>{"--frames", "1", "--frames", "2"},
        std::vector<std::string>{"--wav="}, std::vector<std::string>{"-x"},
        std::vector<std::string>{"--t", "a"}, std::vector<std::string>{"--help=1"},
        std::vector<std::string>{"--frames", "1", "disk", "extra"},
        std::vector<std::string>{"--", "--frames", "1"}));

// A name no format has is refused before the run, saying which names are.
TEST(VideoOptions, AnUnknownExtensionIsRefused) {
    // What counts is the text after the last dot of the file name itself: "v.mp4.txt" ends in txt,
    // the dot in "dir.mkv/v" belongs to the directory, and "v.mkv." has nothing after its dot.
    for (const char* file : {"v.avi", "v", "v.mp4.txt", "dir.mkv/v", "v.mkv."}) {
        std::string error;
        EXPECT_FALSE(parseSimOptions({"--video", file}, error).has_value()) << file;
        EXPECT_EQ(error, std::string(file) + ": unknown video format (use .mkv, .mp4 or .webm)");
    }
}

} // namespace
