// The disk as a DOS folder on a whole run: names of any case, a disk named on the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture_disk.h"
#include "support/sim_runner.h"

namespace {

namespace fs = std::filesystem;
using fixture::FixtureDisk;

// Directory iteration has no defined order, so the names are sorted; two listings can then be
// compared with ==. Only the folder's own entries are listed, with a subfolder appearing as its
// name.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the order of the trace, so the result also tells which module was loaded first. The space
// after the event name is part of the match, and each result is the whole event with its argument.
std::vector<std::string> moduleLoads(const fs::path& trace) {
    std::vector<std::string> loads;
    for (const TraceRecord& record : parseTrace(readFile(trace))) {
        if (record.event.starts_with("moduleLoad ")) {
            loads.push_back(record.event);
        }
    }
    return loads;
}

// F1 then F2 after the intro, each held for a few frames, and the window closed: the start-up
// tune and two songs are loaded.
const std::vector<std::string> kTwoSongs = {"--key",    "1100:3B", "--key",  "1105:BB",
                                            "--key",    "1110:3C", "--key",  "1115:BC",
                                            "--frames", "1200",    "--trace"};

// One instance of the suite. The lambdas that fill change capture nothing, which is what lets them
// convert to a plain function pointer.
struct CaseRule {
    const char* name;
    int (*change)(int); // applied to every letter of every file name in the disk
};

class DiskNamesOfAnyCase : public testing::TestWithParam<CaseRule> {};

// The event names expected below stay in upper case whichever way the files were renamed: the
// trace gives the name the program asks for, not the one found on the disk.
TEST_P(DiskNamesOfAnyCase, PlayAsTheUpperCaseDisk) {
    FixtureDisk disk;
    // The listing is complete before the first rename, so the loop does not walk a folder that is
    // changing under it. A name already in the wanted case is renamed to itself, which changes
    // nothing.
    for (const std::string& name : listing(disk.dir())) {
        std::string changed = name;
        std::transform(changed.begin(), changed.end(), changed.begin(),
                       [](char c) { return static_cast<char>(GetParam().change(c)); });
        fs::rename(fs::path(disk.dir()) / name, fs::path(disk.dir()) / changed);
    }
    // Taken after the renames, so the comparison at the end is against the changed names.
    const std::vector<std::string> before = listing(disk.dir());
    std::vector<std::string> args = kTwoSongs;
    // Completes the trailing --trace of kTwoSongs. The path leads out of the disk folder and
    // carries the folder's own name, so the trace does not show up as a new file in the last
    // listing.
    args.push_back("../" + fs::path(disk.dir()).filename().string() + ".trace");
    const SimResult run = runSim(disk.dir(), args);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const fs::path trace =
        fs::path(disk.dir()).parent_path() / (fs::path(disk.dir()).filename().string() + ".trace");
    EXPECT_EQ(moduleLoads(trace),
              (std::vector<std::string>{"moduleLoad NEWS.MOD",
                                        "moduleLoad " + std::string(fixture::kModuleNames[1]),
                                        "moduleLoad " + std::string(fixture::kModuleNames[2])}));
    EXPECT_EQ(listing(disk.dir()), before); // the config was found: nothing new was written
    fs::remove(trace);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiskNamesOfAnyCase,
                         testing::Values(CaseRule{"Lower", [](int c) { return std::tolower(c); }},
                                         CaseRule{"Upper", [](int c) { return std::toupper(c); }}),
                         [](const testing::TestParamInfo<CaseRule>& info) {
                             // This becomes the end of the test's name, so it has to be unique and
                             // made of letters, digits or underscores.
                             return info.param.name;
                         });

TEST(DiskByArgument, ANamedDiskPlaysAndTheOutputsStayWhereTheRunStarted) {
    FixtureDisk disk;
    const fs::path start = makeTempDir();
    const std::vector<std::string> before = listing(disk.dir());
    std::vector<std::string> args = kTwoSongs;
    // The first value belongs to the --trace that ends kTwoSongs, so it must stay in front. The
    // disk folder comes last, as the one argument without an option.
    args.insert(args.end(), {"t.txt", "--text", "page.bin", disk.dir()});
    const SimResult run = runSim(start, args);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(moduleLoads(start / "t.txt").size(), 3u);
    EXPECT_EQ(fs::file_size(start / "page.bin"), 4000u);
    EXPECT_EQ(listing(disk.dir()), before);
    fs::remove_all(start);
}

TEST(DiskByArgument, AFolderWithoutADiskGetsOneLineAndNothingIsWritten) {
    const fs::path start = makeTempDir();
    const fs::path notADisk = start / "photos";
    fs::create_directory(notADisk);
    writeFile(notADisk / "holiday.png", "png");
    // One folder that exists but holds no disk, and one that does not exist; each has its own
    // message and both give status 2.
    const struct {
        fs::path folder;
        const char* what;
    } cases[] = {{notADisk, "not a Vortelix disk (no VORTELIX.GFX in it)"},
                 {start / "nowhere", "no such folder"}};
    for (const auto& c : cases) {
        // The carriage returns are there to be read as key presses, yet the run has to end with
        // nothing on standard output.
        const SimResult run = runSim(start, {"--trace", "t.txt", c.folder.string()}, "\r\r\r");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "vortelix-sim: " + c.folder.string() + ": " + c.what + "\n");
        EXPECT_EQ(run.out, "");
        // Even t.txt, which the command line asks for, must not appear, and the missing folder
        // must not be created.
        EXPECT_EQ(listing(start), (std::vector<std::string>{"photos"}));
        EXPECT_EQ(listing(notADisk), (std::vector<std::string>{"holiday.png"}));
    }
    fs::remove_all(start);
}

} // namespace
