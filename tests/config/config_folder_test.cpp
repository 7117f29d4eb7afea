// Where vortelix-sim reads and saves VORTELIX.CFG: in a disk it may write, in the user's
// configuration folder for a read-only or installed disk (the disk's own copy read while that
// folder holds none), and the one-line reasons it gives before the program starts when a disk or
// that folder will not do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/fixture_disk.h"
#include "support/sim_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRefusedStatus = 2;
const std::string kCancelled =
    "You must configure the MIDAS Sound System before starting.\nFatal Error";
// The dialog's answers: the detected Sound Blaster 16, every preselection kept (44,100 Hz).
const std::string kAnswers = "\r\r\r\r\r\r";
const std::string kAnswered = {0x03, 0x00, 0x05, 0x00, 0x20,   0x02, 0x05,
                               0x00, 0x01, 0x00, 0x44, '\xAC', 0x09, 0x00};
// The same card at other rates, so the rate of the sound output tells which file was read.
const std::string kDiskOwn = {0x03, 0x00, 0x05, 0x00, 0x20, 0x02, 0x05,
                              0x00, 0x01, 0x00, 0x22, 0x56, 0x09, 0x00}; // 22,050 Hz
const std::string kFolderOwn = {0x03, 0x00, 0x05, 0x00, 0x20, 0x02, 0x05,
                                0x00, 0x01, 0x00, 0x11, 0x2B, 0x09, 0x00}; // 11,025 Hz
constexpr unsigned kAnsweredRate = 44100;
constexpr unsigned kDiskOwnRate = 22050;
constexpr unsigned kFolderOwnRate = 11025;

bool isRoot() {
    return geteuid() == 0;
}

// Every file and folder under where, relative to it, sorted; links are listed, not followed.
std::vector<std::string> listing(const fs::path& where) {
    std::vector<std::string> names;
    std::error_code failed;
    for (fs::recursive_directory_iterator entry(where, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        names.push_back(entry->path().lexically_relative(where).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The sample rate in a WAVE file's header, 0 when there is none.
unsigned wavRate(const fs::path& file) {
    const std::string bytes = readFile(file);
    if (bytes.size() < 28) {
        return 0;
    }
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    return byte(24) | byte(25) << 8 | byte(26) << 16 | static_cast<unsigned>(byte(27)) << 24;
}

struct SimRun {
    fs::path program = VORTELIX_SIM_PATH;
    fs::path workDir;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> environment;
    std::vector<fs::path> readOnly; // folders the run cannot write, root or not
};

// Runs the program with its read-only folders made so in a way that holds for the user: for root,
// read-only bind mounts in a mount namespace of the run's own; for anyone else, mode 0555.
// Status 99 when the mounts cannot be made.
SimResult runWith(const SimRun& run) {
    if (run.readOnly.empty()) {
        return runProgram(run.program, run.workDir, run.args, run.input, run.environment);
    }
    if (isRoot()) {
        std::string script;
        for (const fs::path& folder : run.readOnly) {
            const std::string quoted = "'" + folder.string() + "'";
            script += "mount --bind " + quoted + " " + quoted + " && mount -o remount,bind,ro " +
                      quoted + " " + quoted + " && ";
        }
        script = "{ " + script + "true; } 2>/dev/null || exit 99; exec \"$@\"";
        std::vector<std::string> args = {"-m", "/bin/sh", "-c", script, "sh", run.program.string()};
        args.insert(args.end(), run.args.begin(), run.args.end());
        return runProgram("/usr/bin/unshare", run.workDir, args, run.input, run.environment);
    }
    for (const fs::path& folder : run.readOnly) {
        fs::permissions(folder,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    SimResult result = runProgram(run.program, run.workDir, run.args, run.input, run.environment);
    for (const fs::path& folder : run.readOnly) {
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    }
    return result;
}

class ConfigFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(VORTELIX_SIM_PATH)) << "vortelix-sim is not built";
        root_ = makeTempDir();
        fs::create_directories(root_ / "xdg");
        fs::create_directories(root_ / "home");
    }
    void TearDown() override { fs::remove_all(root_); }
    // The user's folders are the test's own.
    std::vector<std::string> environment() const {
        return {"XDG_CONFIG_HOME=" + (root_ / "xdg").string(), "HOME=" + (root_ / "home").string()};
    }
    fs::path configFolder() const { return root_ / "xdg/vortelix"; }
    fs::path root_;
};

enum class Saved { Nowhere, InDisk, InFolder };

struct PlacementCase {
    const char* name;
    bool readOnlyDisk;
    bool diskHasConfig;
    bool folderHasConfig;
    unsigned rateRead; // the rate of the file the first run reads; 0: none, the dialog runs
    Saved saved;       // where the dialog's answers go
};

class ConfigPlacement : public ConfigFolderTest,
                        public testing::WithParamInterface<PlacementCase> {};

// Each run reads the file the rules pick, the answers go where the disk's kind says, nothing
// else is written, and the next run reads what the first one saved.
TEST_P(ConfigPlacement, ReadsAndSavesWhereTheDiskAllows) {
    const PlacementCase& c = GetParam();
    fixture::DiskOptions options;
    options.sound = fixture::SoundChoice::None;
    fixture::FixtureDisk disk(options);
    if (c.diskHasConfig) {
        writeFile(disk.path("vortelix.cfg"), kDiskOwn); // found in any case
    }
    if (c.folderHasConfig) {
        fs::create_directories(configFolder());
        writeFile(configFolder() / "VORTELIX.CFG", kFolderOwn);
    }
    const std::vector<std::string> diskBefore = listing(disk.dir());
    const std::vector<std::string> userBefore = listing(root_);
    const fs::path wav = root_ / "out.wav";
    SimRun run;
    run.workDir = root_;
    run.args = {"--frames", "30", "--wav", wav.string(), disk.dir()};
    run.environment = environment();
    if (c.readOnlyDisk) {
        run.readOnly = {disk.dir()};
    }
    const auto runOnce = [&](const std::string& input) {
        run.input = input;
        const SimResult result = runWith(run);
        if (result.status == 99) {
            return false;
        }
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.find("You must configure"), std::string::npos) << result.out;
        return true;
    };
    if (!runOnce(c.rateRead == 0 ? kAnswers : "\x1b")) {
        GTEST_SKIP() << "no read-only mount could be made";
    }
    EXPECT_EQ(wavRate(wav), c.rateRead == 0 ? kAnsweredRate : c.rateRead);
    std::vector<std::string> diskAfter = diskBefore;
    std::vector<std::string> userAfter = userBefore;
    userAfter.push_back("out.wav");
    if (c.saved == Saved::InDisk) {
        diskAfter.push_back("VORTELIX.CFG");
        EXPECT_EQ(readFile(disk.path("VORTELIX.CFG")), kAnswered);
    } else if (c.saved == Saved::InFolder) {
        if (!c.folderHasConfig) {
            userAfter.insert(userAfter.end(), {"xdg/vortelix", "xdg/vortelix/VORTELIX.CFG"});
        }
        EXPECT_EQ(readFile(configFolder() / "VORTELIX.CFG"), kAnswered);
    }
    std::sort(diskAfter.begin(), diskAfter.end());
    std::sort(userAfter.begin(), userAfter.end());
    EXPECT_EQ(listing(disk.dir()), diskAfter);
    EXPECT_EQ(listing(root_), userAfter);
    if (c.diskHasConfig) {
        EXPECT_EQ(readFile(disk.path("vortelix.cfg")), kDiskOwn);
    }
    // The next run shows no dialog (Esc would cancel it) and reads what the first one did, or
    // the answers it saved.
    ASSERT_TRUE(runOnce("\x1b"));
    EXPECT_EQ(wavRate(wav), c.rateRead == 0 ? kAnsweredRate : c.rateRead);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigPlacement,
    testing::Values(
        PlacementCase{"WritableDiskWithout", false, false, false, 0, Saved::InDisk},
        PlacementCase{"WritableDiskWithItsOwn", false, true, false, kDiskOwnRate, Saved::Nowhere},
        // A disk that takes the file is all a run reads, whatever the user's folder holds.
        PlacementCase{"WritableDiskUserFolderHasOne", false, false, true, 0, Saved::InDisk},
        PlacementCase{"WritableDiskBothHaveOne", false, true, true, kDiskOwnRate, Saved::Nowhere},
        PlacementCase{"ReadOnlyDiskWithout", true, false, false, 0, Saved::InFolder},
        PlacementCase{"ReadOnlyDiskWithItsOwn", true, true, false, kDiskOwnRate, Saved::Nowhere},
        PlacementCase{"ReadOnlyDiskUserFolderHasOne", true, false, true, kFolderOwnRate,
                      Saved::Nowhere},
        PlacementCase{"ReadOnlyDiskBothHaveOne", true, true, true, kFolderOwnRate, Saved::Nowhere}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// A copy of vortelix-sim installed under a prefix of the test's own, beside a disk in the
// package's place for it.
class InstalledDisk : public ConfigFolderTest {
  protected:
    void SetUp() override {
        ConfigFolderTest::SetUp();
        fs::create_directories(root_ / "prefix/bin");
        program_ = root_ / "prefix/bin/vortelix-sim";
        fs::copy_file(VORTELIX_SIM_PATH, program_);
        disk_ = fs::weakly_canonical(root_ / "prefix/bin" / VORTELIX_DISK_FROM_BIN);
        fs::create_directories(disk_);
        fixture::DiskOptions options;
        options.sound = fixture::SoundChoice::None;
        fixture::FixtureDisk source(options);
        for (const auto& entry : fs::directory_iterator(source.dir())) {
            fs::copy_file(entry.path(), disk_ / entry.path().filename());
        }
    }
    fs::path program_;
    fs::path disk_;
};

// The installed disk is the package's: its answers go to the user's folder, even for root who
// could write the disk, whether the disk is named or is the current folder.
TEST_F(InstalledDisk, KeepsTheAnswersInTheUsersFolder) {
    const std::vector<std::string> before = listing(disk_);
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named" : "current folder");
        fs::remove_all(configFolder());
        SimRun run;
        run.program = program_;
        run.workDir = named ? root_ : disk_;
        run.args = {"--frames", "30"};
        if (named) {
            run.args.push_back(disk_.string());
        }
        run.environment = environment();
        run.input = kAnswers;
        const SimResult first = runWith(run);
        EXPECT_EQ(first.status, 0) << first.out << first.err;
        EXPECT_EQ(first.out.find("You must configure"), std::string::npos) << first.out;
        EXPECT_EQ(listing(disk_), before);
        EXPECT_EQ(readFile(configFolder() / "VORTELIX.CFG"), kAnswered);
        run.input = "\x1b";
        const SimResult second = runWith(run);
        EXPECT_EQ(second.status, 0) << second.out << second.err;
        EXPECT_EQ(second.out.find("You must configure"), std::string::npos) << second.out;
    }
}

TEST_F(InstalledDisk, ReadsItsOwnCopyUntilTheUserSavesOne) {
    writeFile(disk_ / "VORTELIX.CFG", kDiskOwn);
    const std::vector<std::string> before = listing(disk_);
    const fs::path wav = root_ / "out.wav";
    SimRun run;
    run.program = program_;
    run.workDir = root_;
    run.args = {"--frames", "30", "--wav", wav.string(), disk_.string()};
    run.environment = environment();
    run.input = "\x1b";
    for (const auto& [folderHolds, rate] :
         {std::pair{false, kDiskOwnRate}, std::pair{true, kFolderOwnRate}}) {
        if (folderHolds) {
            fs::create_directories(configFolder());
            writeFile(configFolder() / "VORTELIX.CFG", kFolderOwn);
        }
        const SimResult result = runWith(run);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(wavRate(wav), rate);
    }
    EXPECT_EQ(listing(disk_), before);
    EXPECT_EQ(readFile(disk_ / "VORTELIX.CFG"), kDiskOwn);
}

struct UnsavableCase {
    const char* name;
    const char* inTheWay;   // under the root: a file made there, or a folder with "/" at the end
    bool readOnlyInTheWay;  // that folder cannot be written
    bool xdgSet;            // else the home's .config is the user's folder
    const char* namedPart;  // under the root, the part the message names
    const char* reasonPart; // what it says of it
};

class UnsavableAnswers : public InstalledDisk, public testing::WithParamInterface<UnsavableCase> {};

// Before any dialog: one line naming what is in the way and the file that cannot be saved, the
// refusal's status, and nothing written or removed.
TEST_P(UnsavableAnswers, AreRefusedBeforeTheDialog) {
    const UnsavableCase& c = GetParam();
    const std::string inTheWay = c.inTheWay;
    const fs::path way = root_ / inTheWay;
    if (inTheWay.ends_with("/")) {
        fs::create_directories(way);
    } else {
        fs::create_directories(way.parent_path());
        writeFile(way, "keep");
    }
    const std::vector<std::string> before = listing(root_);
    SimRun run;
    run.program = program_;
    run.workDir = root_;
    run.args = {"--frames", "30", disk_.string()};
    run.environment = environment();
    if (!c.xdgSet) {
        run.environment[0] = "XDG_CONFIG_HOME";
    }
    if (c.readOnlyInTheWay) {
        run.readOnly = {way};
    }
    run.input = kAnswers;
    const SimResult result = runWith(run);
    if (result.status == 99) {
        GTEST_SKIP() << "no read-only mount could be made";
    }
    const fs::path file = c.xdgSet ? root_ / "xdg/vortelix/VORTELIX.CFG"
                                   : root_ / "home/.config/vortelix/VORTELIX.CFG";
    EXPECT_EQ(result.status, kRefusedStatus);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vortelix-sim: " + (root_ / c.namedPart).string() + ": " + c.reasonPart +
                              ", so the sound setup's answers cannot be saved in " + file.string() +
                              "\n");
    EXPECT_EQ(listing(root_), before);
    if (!inTheWay.ends_with("/")) {
        EXPECT_EQ(readFile(way), "keep");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsavableAnswers,
    testing::Values(UnsavableCase{"AFileWhereTheFolderGoes", "xdg/vortelix", false, true,
                                  "xdg/vortelix", "not a folder"},
                    UnsavableCase{"AFileWhereTheHomesConfigGoes", "home/.config", false, false,
                                  "home/.config", "not a folder"},
                    UnsavableCase{"AFolderThatCannotBeWritten", "xdg/vortelix/", true, true,
                                  "xdg/vortelix",
                                  isRoot() ? "cannot be written (read-only file system)"
                                           : "cannot be written (permission denied)"},
                    UnsavableCase{"AParentThatCannotBeWritten", "xdg/", true, true, "xdg",
                                  isRoot() ? "cannot be written (read-only file system)"
                                           : "cannot be written (permission denied)"}),
    [](const testing::TestParamInfo<UnsavableCase>& info) { return info.param.name; });

// Nothing stands in the way of a run that needs no answers: the disk's own copy is read.
TEST_F(InstalledDisk, AFileWhereTheFolderGoesDoesNotStopADiskWithItsOwn) {
    writeFile(disk_ / "VORTELIX.CFG", kDiskOwn);
    writeFile(root_ / "xdg/vortelix", "keep");
    SimRun run;
    run.program = program_;
    run.workDir = root_;
    run.args = {"--frames", "30", disk_.string()};
    run.environment = environment();
    const SimResult result = runWith(run);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(root_ / "xdg/vortelix"), "keep");
}

struct DiskArgumentCase {
    const char* name;
    const char* make;     // what is made at the root's "d": "file", "loop" or "" for nothing
    std::string argument; // under the root
    const char* reason;
};

class DiskArgument : public ConfigFolderTest,
                     public testing::WithParamInterface<DiskArgumentCase> {};

TEST_P(DiskArgument, IsRefusedWithItsRealReason) {
    const DiskArgumentCase& c = GetParam();
    const std::string make = c.make;
    if (make == "file") {
        writeFile(root_ / "d", "keep");
    } else if (make == "loop") {
        fs::create_symlink("e", root_ / "d");
        fs::create_symlink("d", root_ / "e");
    }
    const std::vector<std::string> before = listing(root_);
    SimRun run;
    run.workDir = root_;
    run.args = {"--frames", "30", c.argument};
    const SimResult result = runWith(run);
    EXPECT_EQ(result.status, kRefusedStatus);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vortelix-sim: " + c.argument + ": " + c.reason + "\n");
    EXPECT_EQ(listing(root_), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiskArgument,
                         testing::Values(DiskArgumentCase{"Missing", "", "d", "no such folder"},
                                         DiskArgumentCase{"AFile", "file", "d", "not a folder"},
                                         DiskArgumentCase{"ASymbolicLinkLoop", "loop", "d",
                                                          "too many levels of symbolic links"},
                                         DiskArgumentCase{"ANameTooLong", "", std::string(300, 'd'),
                                                          "file name too long"}),
                         [](const testing::TestParamInfo<DiskArgumentCase>& info) {
                             return info.param.name;
                         });

} // namespace
