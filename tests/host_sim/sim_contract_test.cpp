/*
 * Runs the simulator's test program as a child process and compares what it leaves behind with
 * values worked out here: exit status, stderr, stdout, trace, dumps, snaps, WAV and text page.
 * Most tests make a fresh temporary directory, pass options and SIM_ environment variables, then
 * read the files back from that directory. The expected screen comes from patternWrite, which the
 * test program also draws with, so both sides must keep using the same pattern. Time is counted in
 * ticks of 1/59.94 second, and the clock, trace and audio expectations all rest on that rate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <png.h>
#include <unistd.h>

#include "pc/little_endian.h"
#include "sim_test_pattern.h"
#include "support/png_reader.h"
#include "support/sim_runner.h"
#include "vortelix_version.h"

namespace {

// One byte per pixel, 307200 in all.
constexpr std::size_t kScreenBytes = 640 * 480;
// The screen is followed by 256 DAC entries of three components, 768 bytes, which makes 307968.
constexpr std::size_t kDumpBytes = kScreenBytes + 768;

SimResult runTestProgram(const std::filesystem::path& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {}) {
    return runProgram(SIM_TEST_PROGRAM_PATH, dir, args, {}, environment);
}

std::vector<TraceRecord> traceOf(const std::filesystem::path& file) {
    return parseTrace(readFile(file));
}

// What the test program's screen and DAC hold right after tick `tick`, with keys (by tick)
// landing on pixel 0 after that tick's frame.
std::vector<std::uint8_t>
expectedDump(std::uint32_t tick,
             const std::vector<std::pair<std::uint32_t, std::uint8_t>>& keysBefore) {
    std::vector<std::uint8_t> dump(kDumpBytes, 0);
    // Keys of the same tick are applied in list order, so the last one stays on pixel 0.
    const auto applyKeys = [&](std::uint32_t at) {
        for (const auto& [keyTick, byte] : keysBefore) {
            if (keyTick == at) {
                dump[0] = byte;
            }
        }
    };
    // Keys of tick 0 land before frame 1 is drawn.
    applyKeys(0);
    for (std::uint32_t frame = 1; frame <= tick; ++frame) {
        const PatternWrite write = patternWrite(frame);
        // Both writes stay in bounds: linear is taken modulo the screen size, and an 8-bit DAC
        // entry reaches at most 255 * 3 + 2 = 767 past the screen.
        dump[write.linear] = write.pixel;
        for (std::size_t c = 0; c < 3; ++c) {
            dump[kScreenBytes + write.dacEntry * 3 + c] = write.dacComponents[c];
        }
        // A dump is taken after its tick's frame but before its tick's keys, so the last round
        // leaves them out. For tick 3 the keys of ticks 1 and 2 are applied here and those of tick
        // 3 are not.
        if (frame < tick) {
            applyKeys(frame);
        }
    }
    return dump;
}

// Turns a dump into the pixels its snap should hold: each screen byte picks a DAC entry, whose
// three components become red, green and blue. The dump must be kDumpBytes long, as nothing here
// checks it.
std::vector<std::uint8_t> rgbOf(const std::vector<std::uint8_t>& dump) {
    std::vector<std::uint8_t> rgb(kScreenBytes * 3);
    for (std::size_t pixel = 0; pixel < kScreenBytes; ++pixel) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint8_t v = dump[kScreenBytes + dump[pixel] * 3 + c];
            // Widens six bits to eight by repeating the top two bits at the bottom, so that 63
            // gives 252 | 3 = 255 and not 252.
            rgb[pixel * 3 + c] = static_cast<std::uint8_t>((v << 2) | (v >> 4));
        }
    }
    return rgb;
}

// No bounds check here: the tests make sure the file has its 44 header bytes before reading
// fields.
const std::uint8_t* bytesAt(const std::string& bytes, std::size_t at) {
    return reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
}
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    return readLe32(bytesAt(bytes, at));
}
std::uint16_t le16(const std::string& bytes, std::size_t at) {
    return readLe16(bytesAt(bytes, at));
}

TEST(SimTrace, KeysClockCloseAndExitInOrder) {
    const auto dir = makeTempDir();
    const SimResult result =
        runTestProgram(dir, {"--frames", "130", "--clock", "5", "--key", "0:1E", "--key", "2:3D,BD",
                             "--key", "2:2", "--trace", "trace.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The clock line appears only when the second changes, first at tick 60 and then at 120. Tick
    // 2 has the bytes of two --key options in the order given. The close reaches the program as
    // key 01, and the program then writes "closed" because a close was requested.
    const std::vector<TraceRecord> expected = {
        {0, "clock 5"},  {0, "key 1E"},    {2, "key 3D"},   {2, "key BD"},   {2, "key 02"},
        {60, "clock 6"}, {120, "clock 7"}, {130, "key 01"}, {130, "closed"}, {130, "exit 0"}};
    EXPECT_EQ(traceOf(dir / "trace.txt"), expected);
}

TEST(SimTrace, EscKeyEndsTheRunBeforeTheClose) {
    const auto dir = makeTempDir();
    const SimResult result =
        runTestProgram(dir, {"--key", "5:01", "--frames", "1000", "--trace", "t"}, {"SIM_EXIT=4"});
    EXPECT_EQ(result.status, 4);
    // The same key 01, but sent by --key, so the program writes "esc". Tick 1000 is never reached,
    // and status 4 comes from SIM_EXIT.
    const std::vector<TraceRecord> expected = {
        {0, "clock 1000000000"}, {5, "key 01"}, {5, "esc"}, {5, "exit 4"}};
    EXPECT_EQ(traceOf(dir / "t"), expected);
}

TEST(SimTrace, CloseAtFrameZeroComesAtTheFirstIdle) {
    const auto dir = makeTempDir();
    const SimResult result = runTestProgram(dir, {"--frames", "0", "--trace", "t"});
    EXPECT_EQ(result.status, 0);
    // The close key arrives at tick 0, but the program looks at it only after a full frame wait,
    // so "closed" carries tick 1.
    const std::vector<TraceRecord> expected = {
        {0, "clock 1000000000"}, {0, "key 01"}, {1, "closed"}, {1, "exit 0"}};
    EXPECT_EQ(traceOf(dir / "t"), expected);
}

TEST(SimTrace, ClockFollowsVirtualTime) {
    const auto dir = makeTempDir();
    // 5994 ticks are exactly 100 seconds; tick 5993 is still in the 99th.
    const SimResult result =
        runTestProgram(dir, {"--frames", "5994", "--clock", "2147483000", "--trace", "t"});
    EXPECT_EQ(result.status, 0);
    // Keeps the clock lines only; the key, close and exit lines would upset the indexes below.
    std::vector<TraceRecord> clock;
    for (const TraceRecord& record : traceOf(dir / "t")) {
        if (record.event.starts_with("clock ")) {
            clock.push_back(record);
        }
    }
    // One line at the start and one for each of the 100 seconds. The last second begins on the
    // closing tick itself and still shows, because the program traces the clock before it tests
    // for the key.
    ASSERT_EQ(clock.size(), 101u);
    EXPECT_EQ(clock[0], (TraceRecord{0, "clock 2147483000"}));
    EXPECT_EQ(clock[1], (TraceRecord{60, "clock 2147483001"}));    // 60 / 59.94 = 1.001
    EXPECT_EQ(clock[2], (TraceRecord{120, "clock 2147483002"}));   // 120 / 59.94 = 2.002
    EXPECT_EQ(clock[99], (TraceRecord{5935, "clock 2147483099"})); // 5934 / 59.94 < 99
    EXPECT_EQ(clock[100], (TraceRecord{5994, "clock 2147483100"}));
}

struct FatalCase {
    const char* scenario;
    std::vector<std::string> args;
    int status;
    std::vector<TraceRecord> trace;
    // Text that stderr must contain; an empty string is found in any output, so it asks for
    // nothing.
    const char* stderrHolds;
};

class SimWaysOut : public testing::TestWithParam<FatalCase> {};

TEST_P(SimWaysOut, EndWithTheirStatusAndTraceExitLast) {
    const auto dir = makeTempDir();
    std::vector<std::string> args = GetParam().args;
    // Added to every case, so the cases list only the options that differ.
    args.insert(args.end(), {"--trace", "t"});
    const SimResult result =
        runTestProgram(dir, args, {std::string("SIM_SCENARIO=") + GetParam().scenario});
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    EXPECT_EQ(traceOf(dir / "t"), GetParam().trace);
    EXPECT_NE(result.err.find(GetParam().stderrHolds), std::string::npos) << result.err;
}

// No tick passes until the program starts the frame timer, so "stall" without keys ends with
// status 3, and so does "keywait" for a key due at tick 1. This is also why these scenarios trace
// at tick 0. "fatal" draws three frames, and its exit routine writes "cleanup" before the exit
// line. "divide_traced" must end like "divide" although another thread holds the trace file's
// lock; waiting for that lock would end in SIGALRM after ten seconds instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimWaysOut,
    testing::Values(
        FatalCase{"fatal", {}, 7, {{3, "cleanup"}, {3, "exit 7"}}, ""},
        FatalCase{"stall", {}, 3, {{0, "exit 3"}}, "frame timer"},
        // Keys for tick 0 are something that changed: the first idle returns.
        FatalCase{"stall", {"--key", "0:1C"}, 0, {{0, "key 1C"}, {0, "exit 0"}}, ""},
        FatalCase{
            "keywait", {"--key", "0:1C"}, 0, {{0, "key 1C"}, {0, "got key"}, {0, "exit 0"}}, ""},
        FatalCase{"keywait", {"--key", "1:1C"}, 3, {{0, "exit 3"}}, "frame timer"},
        FatalCase{"divide", {}, 200, {{0, "exit 200"}}, "Divide error"},
        FatalCase{"divide_traced", {}, 200, {{0, "exit 200"}}, "Divide error"},
        FatalCase{"retrace", {}, 0, {{0, "retrace"}, {0, "exit 0"}}, ""}),
    [](const testing::TestParamInfo<FatalCase>& info) {
        // Scenarios repeat, so the index keeps the test names unique.
        return std::string(info.param.scenario) + std::to_string(info.index);
    });

TEST(SimCapture, DumpsComeBeforeTheKeysOfTheirTick) {
    const auto dir = makeTempDir();
    const SimResult result =
        runTestProgram(dir, {"--key", "3:55", "--dump", "3:a.bin", "--dump", "10:b.bin", "--snap",
                             "10:c.png", "--dump", "0:zero.bin", "--frames", "12"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::uint8_t> a = readBytes(dir / "a.bin");
    const std::vector<std::uint8_t> b = readBytes(dir / "b.bin");
    // Sizes are checked fatally first, as rgbOf indexes b up to its full length.
    ASSERT_EQ(a.size(), kDumpBytes);
    ASSERT_EQ(b.size(), kDumpBytes);
    EXPECT_TRUE(a == expectedDump(3, {})) << "tick 3's key is not on tick 3's dump";
    EXPECT_TRUE(b == expectedDump(10, {{3, 0x55}}));
    // At tick 0 no frame has been drawn, so screen and DAC are still all zero.
    EXPECT_TRUE(readBytes(dir / "zero.bin") == std::vector<std::uint8_t>(kDumpBytes, 0));
    // The snap was taken at tick 10 like b.bin, so both must show the same screen.
    const DecodedPng png = decodePng(dir / "c.png");
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 480u);
    EXPECT_EQ(png.format, static_cast<std::uint32_t>(PNG_FORMAT_RGB));
    EXPECT_TRUE(png.pixels == rgbOf(b)) << "the snap is the dump through the DAC";
}

// Ties rgbOf itself to fixed numbers, as the snap test relies on it. Pixel 0 holds index 0 and so
// shows DAC entry 0: 32 gives 128 | 2 = 130, and 1 gives 4 | 0 = 4.
TEST(SimCapture, SnapShowsSixBitsAsFullRange) {
    std::vector<std::uint8_t> dump(kDumpBytes, 0);
    dump[kScreenBytes + 0] = 63;
    dump[kScreenBytes + 1] = 32;
    dump[kScreenBytes + 2] = 1;
    const std::vector<std::uint8_t> rgb = rgbOf(dump);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 130);
    EXPECT_EQ(rgb[2], 4);
}

TEST(SimCapture, UnwritableDumpFailsTheRun) {
    const auto dir = makeTempDir();
    const SimResult result = runTestProgram(dir, {"--dump", "2:no/such/dir/a.bin", "--trace", "t"});
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.err.find("no/such/dir/a.bin"), std::string::npos);
    // The file is opened when its tick comes, so the failure shows at tick 2, and the trace still
    // ends with its exit line.
    EXPECT_EQ(traceOf(dir / "t").back(), (TraceRecord{2, "exit 3"}));
}

struct WavCase {
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint16_t bits;
    std::uint32_t frames;
};

class SimWav : public testing::TestWithParam<WavCase> {};

TEST_P(SimWav, HoldsEachFramesSamplesInTheOpenedFormat) {
    const WavCase& c = GetParam();
    const auto dir = makeTempDir();
    const SimResult result =
        runTestProgram(dir, {"--frames", std::to_string(c.frames), "--wav", "out.wav"},
                       {"SIM_AUDIO=" + std::to_string(c.rate) + "," + std::to_string(c.channels) +
                        "," + std::to_string(c.bits)});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string wav = readFile(dir / "out.wav");
    ASSERT_GE(wav.size(), 44u);
    // Bytes per sample across all channels: 2 channels of 16 bits make 4.
    const std::uint32_t blockAlign = c.channels * c.bits / 8;
    // The program's first wait always takes one tick, even when the window closes at tick 0.
    const std::uint64_t ticks = std::max<std::uint32_t>(c.frames, 1);
    // A tick lasts 100 / 5994 second, and the division drops the part sample. For 100 ticks at
    // 44100 Hz that is 441000000 / 5994 = 73573 samples, or 294292 bytes at 4 bytes each.
    const std::uint64_t samples = ticks * c.rate * 100 / 5994;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples * blockAlign);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // RIFF chunks are padded to an even length. The pad byte counts in this outer size but not in
    // the data size: 61 ticks at 22050 Hz, mono, 8 bits, give 22439 data bytes, an outer size of
    // 36 + 22439 + 1 = 22476 and a file of 22484 bytes.
    EXPECT_EQ(le32(wav, 4), 36 + dataBytes + (dataBytes & 1));
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1) << "PCM";
    EXPECT_EQ(le16(wav, 22), c.channels);
    EXPECT_EQ(le32(wav, 24), c.rate);
    EXPECT_EQ(le32(wav, 28), c.rate * blockAlign);
    EXPECT_EQ(le16(wav, 32), blockAlign);
    EXPECT_EQ(le16(wav, 34), c.bits);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), dataBytes);
    ASSERT_EQ(wav.size(), 44 + dataBytes + (dataBytes & 1));
    // The test program fills its buffers from one running byte counter, so byte i must be i modulo
    // 256. A block lost, doubled or out of order would break the count. The pad byte is not
    // compared.
    for (std::uint32_t i = 0; i < dataBytes; ++i) {
        ASSERT_EQ(static_cast<std::uint8_t>(wav[44 + i]), static_cast<std::uint8_t>(i)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SimWav,
                         testing::Values(WavCase{44100, 2, 16, 100}, WavCase{22050, 1, 8, 61},
                                         WavCase{11025, 1, 8, 1}, WavCase{48000, 2, 8, 7},
                                         WavCase{8000, 1, 16, 0}));

// With SIM_PROBE_AUDIO the program first opens and closes the output as 8000 Hz, mono, 8 bits. The
// header must show the later format, in which the samples were made, and nothing may be said on
// stderr.
TEST(SimWavFormat, IsThatOfTheFirstSamplesNotOfAProbe) {
    const auto dir = makeTempDir();
    const SimResult result = runTestProgram(dir, {"--frames", "2", "--wav", "w"},
                                            {"SIM_AUDIO=22050,2,16", "SIM_PROBE_AUDIO=1"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string wav = readFile(dir / "w");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(le16(wav, 22), 2);
    EXPECT_EQ(le32(wav, 24), 22050u);
    EXPECT_EQ(le16(wav, 34), 16);
    // Works from left to right, so whole samples are cut before the bytes are counted: 4410000 /
    // 5994 = 735, times 4 is 2940.
    EXPECT_EQ(le32(wav, 40), 2u * 22050 * 100 / 5994 * 4);
}

// The "fatal" scenario opens no audio, yet the file must exist with a complete 44-byte header and
// no data.
TEST(SimWavFormat, NeverOpenedGivesAnEmptyWav) {
    const auto dir = makeTempDir();
    const SimResult result = runTestProgram(dir, {"--wav", "w"}, {"SIM_SCENARIO=fatal"});
    EXPECT_EQ(result.status, 7);
    const std::string wav = readFile(dir / "w");
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(wav, 40), 0u);
}

TEST(SimText, FileHoldsTextMemoryAndStdoutShowsThePage) {
    const auto dir = makeTempDir();
    const SimResult result = runTestProgram(dir, {"--frames", "3", "--text", "page.bin"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string page = readFile(dir / "page.bin");
    // 80 columns by 25 rows, with a character byte and an attribute byte for each cell.
    ASSERT_EQ(page.size(), 4000u);
    EXPECT_TRUE(
        std::equal(page.begin(), page.end(), kPatternTextPage.begin(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    const std::string firstLine = result.out.substr(0, result.out.find('\n'));
    // Attribute 0x1B is bright cyan on blue, written 96;44 because ANSI numbers the colours
    // differently from the adapter. The first two cells share it, so the escape comes once. Five
    // banner cells and 75 blanks fill the 80 columns, then the colours are reset.
    EXPECT_EQ(firstLine, "\x1b[96;44m\u2588\u2584\x1b[34;40m\u2580\x1b[94;40m\u2500\x1b[96;40mK"
                         "\x1b[97;40m" +
                             std::string(75, ' ') + "\x1b[0m");
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 25);
}

TEST(SimDeterminism, SameArgumentsSameBytes) {
    const std::vector<std::string> args = {"--frames", "300",    "--key",  "17:3D,BD", "--dump",
                                           "250:d",    "--snap", "299:s",  "--wav",    "w",
                                           "--trace",  "t",      "--text", "x"};
    std::vector<std::string> files[2];
    for (auto& run : files) {
        const auto dir = makeTempDir();
        const SimResult result = runTestProgram(dir, args, {"SIM_AUDIO=22050,2,16"});
        ASSERT_EQ(result.status, 0) << result.err;
        for (const char* name : {"d", "s", "w", "t", "x"}) {
            run.push_back(readFile(dir / name));
            // Two empty files would compare equal and prove nothing.
            EXPECT_FALSE(run.back().empty()) << name;
        }
        run.push_back(result.out);
    }
    EXPECT_TRUE(files[0] == files[1]);
}

class SimBadOptions : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(SimBadOptions, UsageOnStderrAndStatusTwo) {
    const auto dir = makeTempDir();
    const SimResult result = runTestProgram(dir, GetParam());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("usage: vortelix-sim"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

// The last two cases show that the trace and WAV files are opened before the run, so a bad path
// ends with status 2 and the usage. A bad dump path is found only at its tick and gives status 3.
INSTANTIATE_TEST_SUITE_P(Cases, SimBadOptions,
                         testing::Values(std::vector<std::string>{"--bogus"},
                                         std::vector<std::string>{"--key", "1:XYZ"},
                                         std::vector<std::string>{"--frames"},
                                         std::vector<std::string>{"--trace", "no/such/dir/t"},
                                         std::vector<std::string>{"--wav", "no/such/dir/w"}));

struct InfoCase {
    const char* name;
    std::vector<std::string> args;
    std::string out; // how stdout begins
    bool whole;      // and ends: out is all of it
};

class SimInfoOptions : public testing::TestWithParam<InfoCase> {};

TEST_P(SimInfoOptions, AnswerOnStdoutRunNothing) {
    const auto dir = makeTempDir();
    const SimResult result = runTestProgram(dir, GetParam().args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The help is compared only as far as the expected beginning, so its option list can change
    // freely; the version must match to the last byte.
    EXPECT_EQ(GetParam().whole ? result.out : result.out.substr(0, GetParam().out.size()),
              GetParam().out);
    // An empty directory shows that no output file was left behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimInfoOptions,
    testing::Values(InfoCase{"Help", {"--help"}, "usage: vortelix-sim [OPTIONS] [DISK]\n", false},
                    InfoCase{"ShortHelp", {"-h", "--frames", "1"}, "usage: vortelix-sim", false},
                    InfoCase{
                        "Version", {"--version"}, "vortelix-sim " VORTELIX_VERSION "\n", true}),
    [](const testing::TestParamInfo<InfoCase>& info) { return info.param.name; });

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string firstLine; // of stderr, the usage follows
};

class SimRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(SimRefusals, SayWhatIsWrongWithTheWord) {
    const SimResult result = runTestProgram(makeTempDir(), GetParam().args);
    EXPECT_EQ(result.status, 2);
    // The + 1 keeps the line break, which firstLine includes.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), GetParam().firstLine);
    EXPECT_EQ(result.err.substr(GetParam().firstLine.size()).substr(0, 20), "usage: vortelix-sim ");
}

// An abbreviated option is reported by its full name, "--he=1" as --help, while an unknown one is
// repeated as typed, value included.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimRefusals,
    testing::Values(
        RefusalCase{"HelpWithAValue", {"--help=x"}, "vortelix-sim: --help takes no argument\n"},
        RefusalCase{"VersionWithAValue",
                    {"--frames", "1", "--version="},
                    "vortelix-sim: --version takes no argument\n"},
        RefusalCase{
            "AbbreviatedHelpWithAValue", {"--he=1"}, "vortelix-sim: --help takes no argument\n"},
        RefusalCase{"UnknownLong", {"--bogus=1"}, "vortelix-sim: unknown option: --bogus=1\n"},
        RefusalCase{"UnknownShort", {"-x"}, "vortelix-sim: unknown option: -x\n"},
        RefusalCase{"MissingValue", {"--frames"}, "vortelix-sim: --frames needs a value\n"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

class SimAnswerUnwritten : public testing::TestWithParam<std::string> {};

// Standard output on a full disk: the answer is lost, so the run fails and says so.
TEST_P(SimAnswerUnwritten, FailsWithTheReason) {
    const auto dir = makeTempDir();
    // After -c and its script, sh takes the next word as $0 and the rest as "$@", so the script
    // runs the test program with the one option. With exec the program replaces the shell, and the
    // status is its own. Writes to /dev/full fail as on a full disk.
    const SimResult result = runProgram(
        "/bin/sh", dir, {"-c", "exec \"$0\" \"$@\" >/dev/full", SIM_TEST_PROGRAM_PATH, GetParam()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "vortelix-sim: cannot write to standard output: No space left on device\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

INSTANTIATE_TEST_SUITE_P(Options, SimAnswerUnwritten, testing::Values("--help", "-h", "--version"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // The values hold dashes, which test names may not, so names go by
                             // index and must follow the order of the values.
                             return info.index == 0   ? "Help"
                                    : info.index == 1 ? "ShortHelp"
                                                      : "Version";
                         });

// A trace whose lines cannot be written says so at the end instead of ending as if it were there.
TEST(SimTrace, UnwrittenLinesAreReported) {
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    const auto dir = makeTempDir();
    const SimResult result = runTestProgram(dir, {"--trace", "/dev/full", "--frames", "3"});
    // The lost trace is reported on stderr but does not change the program's own status.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "vortelix-sim: cannot write /dev/full: No space left on device\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// Goes through runSim instead of the test program's path and expects the same status and usage.
TEST(VortelixSim, RefusesBadOptions) {
    const SimResult result = runSim(makeTempDir(), {"--frames", "x"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("usage: vortelix-sim"), std::string::npos) << result.err;
}

} // namespace
