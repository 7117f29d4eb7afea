// VORTELIX.CFG and the setup through the whole program: vortelix-sim reads the dialog's keys
// from stdin, as a run without a terminal does.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/fixture_disk.h"
#include "support/sim_runner.h"

namespace {

namespace fs = std::filesystem;

const std::string kCancelled =
    "You must configure the MIDAS Sound System before starting.\nFatal Error";
const std::vector<std::uint8_t> kNoSoundFile = {0x04, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0x44, 0xAC, 0x00, 0x00};
// The Sound Blaster 16 that the headless host's output is found as, every preselection kept.
const std::vector<std::uint8_t> kDetectedBlasterFile = {0x03, 0x00, 0x05, 0x00, 0x20, 0x02, 0x05,
                                                        0x00, 0x01, 0x00, 0x44, 0xAC, 0x09, 0x00};
const std::vector<std::string> kShortRun = {"--frames", "30"};

fixture::DiskOptions diskWith(fixture::SoundChoice sound) {
    fixture::DiskOptions options;
    options.sound = sound;
    return options;
}

class SimConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing binary is
        // reported by this message instead of by failed comparisons of output.
        ASSERT_TRUE(fs::exists(VORTELIX_SIM_PATH)) << "vortelix-sim is not built";
    }
};

struct CancelCase {
    const char* name;
    std::string input;
};

class SimSetupCancelTest : public SimConfigTest,
                           public ::testing::WithParamInterface<CancelCase> {};

// The run gets a temporary folder with no fixture disk in it, so the setup has to come up before
// one of the disk's files is needed. Cancelling ends with status 0 and an empty stderr, although
// stdout closes with Fatal Error. The checks are EXPECTs, so the folder is removed even when they
// fail.
TEST_P(SimSetupCancelTest, PrintsTheSetupMessageAndWritesNoFile) {
    const fs::path dir = makeTempDir();
    const SimResult result = runSim(dir, kShortRun, GetParam().input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kCancelled);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(dir / "VORTELIX.CFG"));
    fs::remove_all(dir);
}

// A lone \x1b is Esc, while \x1b[B is the cursor-down sequence, so the first byte alone does not
// decide. Two cases cancel without an Esc: stdin that is empty, and stdin that ends after a 2
// typed into a field and not confirmed.
INSTANTIATE_TEST_SUITE_P(Inputs, SimSetupCancelTest,
                         ::testing::Values(CancelCase{"Esc", "\x1b"}, CancelCase{"NoInput", ""},
                                           CancelCase{"EscAtTheIrqList", "\r\r\x1b"},
                                           CancelCase{"InputEndsInAField",
                                                      "\r\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\r2"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ChoiceCase {
    const char* name;
    std::string input;
    std::vector<std::uint8_t> file;
};

class SimSetupChoiceTest : public SimConfigTest,
                           public ::testing::WithParamInterface<ChoiceCase> {};

// The disk starts without VORTELIX.CFG, so the first run has to ask, and what it writes is
// compared byte for byte.
TEST_P(SimSetupChoiceTest, WritesTheAnswersAndStartsUp) {
    fixture::FixtureDisk disk(diskWith(fixture::SoundChoice::None));
    const SimResult first = runSim(disk.dir(), kShortRun, GetParam().input);
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(first.out.find("You must configure"), std::string::npos);
    EXPECT_EQ(readBytes(disk.path("VORTELIX.CFG")), GetParam().file);
    // The next run loads the file: no dialog reads stdin, and the file stays as it was.
    const SimResult second = runSim(disk.dir(), kShortRun, "\x1b");
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(readBytes(disk.path("VORTELIX.CFG")), GetParam().file);
}

// Keeping the preselections takes six \r. The last case confirms eight times, once more for each
// typed field, and its final two are \n, so both characters must confirm. The typed 2a0 and 11111
// show up in the file low byte first: 0xA0 0x02, and 0x67 0x2B, since 11111 is 0x2B67.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SimSetupChoiceTest,
    ::testing::Values(ChoiceCase{"NoSound", "\x1b[B\r", kNoSoundFile},
                      ChoiceCase{"DetectedBlaster", "\r\r\r\r\r\r", kDetectedBlasterFile},
                      ChoiceCase{"OtherPortAndRate",
                                 "\r\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\r2a0\r\r\r\x1b[B\r11111\n\n",
                                 {0x03, 0x00, 0x05, 0x00, 0xA0, 0x02, 0x05, 0x00, 0x01, 0x00, 0x67,
                                  0x2B, 0x09, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// One byte short of the fourteen is an error, not a reason to open the setup: the run stops with
// status 1, the cause on stderr and a bare Fatal Error on stdout.
TEST_F(SimConfigTest, ThirteenByteFileIsUnexpectedEndOfFile) {
    fixture::FixtureDisk disk(diskWith(fixture::SoundChoice::NoSound));
    std::string bytes(kNoSoundFile.begin(), kNoSoundFile.end() - 1);
    writeFile(disk.path("VORTELIX.CFG"), bytes);
    const SimResult result = runSim(disk.dir(), kShortRun);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "MIDAS Error: Unexpected end of file\n");
    EXPECT_EQ(result.out, "Fatal Error");
}

TEST_F(SimConfigTest, TwentyByteFileLoadsItsFirstFourteen) {
    fixture::FixtureDisk disk(diskWith(fixture::SoundChoice::NoSound));
    std::string bytes(kNoSoundFile.begin(), kNoSoundFile.end());
    bytes += std::string("\x09\x08\x07\x06\x05\x04", 6);
    writeFile(disk.path("VORTELIX.CFG"), bytes);
    const SimResult result = runSim(disk.dir(), kShortRun);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    // Comparing all 20 bytes (14 + 6) also catches a rewrite that would cut the file to the loaded
    // 14.
    EXPECT_EQ(readFile(disk.path("VORTELIX.CFG")), bytes); // never written back
}

TEST_F(SimConfigTest, FolderOfThatNameIsAccessDenied) {
    fixture::FixtureDisk disk(diskWith(fixture::SoundChoice::None));
    fs::create_directory(disk.path("VORTELIX.CFG"));
    // The Esc matters if the folder is taken for a missing file: the setup would then open, cancel
    // and end with status 0, where this test wants 1.
    const SimResult result = runSim(disk.dir(), kShortRun, "\x1b");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "MIDAS Error: Access denied\n");
    EXPECT_EQ(result.out, "Fatal Error");
}

// A FIFO in place of one of the disk's files never blocks the run (nobody writes to it): each is
// refused at once, as a file that cannot be opened.
TEST_F(SimConfigTest, AFifoInPlaceOfADiskFileIsRefusedAtOnce) {
    // The first two files stop the run with status 1 and a message on stderr. Graphics that cannot
    // be opened are reported on stdout and leave status 0. outHolds is searched for within stdout,
    // not compared whole.
    struct FifoCase {
        const char* file;
        int status;
        std::string err;
        std::string outHolds;
    };
    const FifoCase cases[] = {
        {"VORTELIX.CFG", 1, "MIDAS Error: Unable to open file\n", "Fatal Error"},
        {"NEWS.MOD", 1, "MIDAS Error: Unable to open file\n", "Fatal Error"},
        {"VORTELIX.GFX", 0, "", "Cannot load graphics"},
    };
    for (const FifoCase& c : cases) {
        SCOPED_TRACE(c.file);
        fixture::FixtureDisk disk(diskWith(fixture::SoundChoice::NoSound));
        // mkfifo fails on a name that exists, so the disk's own file has to go first.
        fs::remove(disk.path(c.file));
        ASSERT_EQ(mkfifo(disk.path(c.file).c_str(), 0600), 0);
        const SimResult result = runSim(disk.dir(), kShortRun);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_NE(result.out.find(c.outHolds), std::string::npos) << result.out;
        EXPECT_TRUE(fs::is_fifo(disk.path(c.file)));
    }
}

} // namespace
