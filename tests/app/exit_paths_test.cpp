// The ways a run ends before its end: each prints its message, then "Fatal Error", with the
// status its kind gives, and gives back what it took.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/library_members.h"
#include "support/fixture_disk.h"
#include "support/sim_runner.h"

namespace {

using fixture::DiskOptions;
using fixture::FixtureDisk;
using fixture::SoundChoice;

// Drops the ticks and keeps the order. The name is fixed, so a test has to pass "--trace t.txt"
// and run in the disk's folder before calling this.
std::vector<std::string> traceEvents(const FixtureDisk& disk) {
    std::vector<std::string> events;
    for (const TraceRecord& record : parseTrace(readFile(disk.path("t.txt")))) {
        events.push_back(record.event);
    }
    return events;
}

// None leaves the disk without a configuration file, which makes the run open its set-up. It is
// not the same as NoSound, which is a valid configuration that chooses silence.
DiskOptions noConfig() {
    DiskOptions options;
    options.sound = SoundChoice::None;
    return options;
}
DiskOptions withoutMember(const std::string& name) {
    DiskOptions options;
    options.omitMember = name;
    return options;
}
DiskOptions withoutModule(const std::string& name) {
    DiskOptions options;
    options.omitModule = name;
    return options;
}
// Unlike an omitted module, this one is named as broken rather than left out; the tests expect
// both to end the run in the same way.
DiskOptions withBrokenModule(const std::string& name) {
    DiskOptions options;
    options.brokenModule = name;
    return options;
}

// Compares whole events, argument included; a prefix such as "moduleLoad" alone would not be
// found.
bool contains(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

// The input is a lone Esc. Cancelling counts as status 0 although "Fatal Error" is printed, and
// the trace holds nothing but the exit because no module has been loaded yet.
TEST(ExitPaths, SetupCancelled) {
    FixtureDisk disk(noConfig());
    SimResult run = runSim(disk.dir(), {"--trace", "t.txt"}, "\x1b");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "You must configure the MIDAS Sound System before starting.\nFatal Error");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(disk.path("VORTELIX.CFG")));
    EXPECT_EQ(traceEvents(disk), std::vector<std::string>{"exit 0"});
}

// The input is the terminal's cursor-down sequence, Esc [ B, followed by Enter, so it moves one
// entry down and accepts it.
TEST(ExitPaths, SetupCompletedWritesTheFileAndRunsOn) {
    FixtureDisk disk(noConfig());
    // The detected Sound Blaster 16 is preselected; No Sound is the entry below it.
    SimResult run = runSim(disk.dir(), {"--frames", "1", "--trace", "t.txt"}, "\x1b[B\r");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Fatal Error"), std::string::npos);
    // Written only after the run, so that it cannot influence it; the two files must then agree
    // byte for byte.
    fixture::writeConfig(disk.path("expected.cfg"), SoundChoice::NoSound);
    EXPECT_EQ(readBytes(disk.path("VORTELIX.CFG")), readBytes(disk.path("expected.cfg")));
    EXPECT_EQ(traceEvents(disk).back(), "exit 0");
}

class MissingMember : public ::testing::TestWithParam<std::string> {};

// Runs once for each member of the fixture library, with that one left out. Whichever is missing,
// the message, the status and the trace are the same.
TEST_P(MissingMember, CannotLoadGraphics) {
    FixtureDisk disk(withoutMember(GetParam()));
    SimResult run = runSim(disk.dir(), {"--trace", "t.txt", "--text", "page.bin"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Cannot load graphics\nFatal Error");
    EXPECT_EQ(run.err, "");
    // Before the frame timer and the start-up tune.
    EXPECT_EQ(traceEvents(disk), std::vector<std::string>{"exit 0"});
}

std::vector<std::string> allMembers() {
    std::vector<std::string> names;
    for (const libwriter::Member& member : fixture::fixtureMembers()) {
        names.push_back(member.name);
    }
    return names;
}

// The list vortelix-lib warns from is exactly the members whose absence stops the run.
TEST(ExitPaths, TheProgramsMemberListIsWhatItLoads) {
    std::vector<std::string> listed;
    // The list ends with a null pointer, so the walk does not depend on the count constant, which
    // is checked against it below.
    for (int i = 0; libraryMember(i) != nullptr; ++i) {
        listed.push_back(libraryMember(i));
    }
    std::vector<std::string> loaded = allMembers();
    // Sorting makes the order irrelevant but keeps duplicates, so a name listed twice would still
    // make the comparison fail.
    std::sort(listed.begin(), listed.end());
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(kLibraryMemberCount));
    EXPECT_EQ(listed, loaded);
}

INSTANTIATE_TEST_SUITE_P(EachOf34, MissingMember, ::testing::ValuesIn(allMembers()),
                         [](const auto& info) {
                             // A test name may hold only letters, digits and underscores, so a
                             // member called A.PAL gives the name A_PAL. Two members must not
                             // become equal through this.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// The load is traced before it fails, so its event is there although no module was loaded. Errors
// from the sound system give status 1 and go to standard error, while "Fatal Error" still goes to
// standard output.
TEST(ExitPaths, MissingStartUpTune) {
    FixtureDisk disk(withoutModule("NEWS.MOD"));
    SimResult run = runSim(disk.dir(), {"--trace", "t.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("MIDAS Error: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "Fatal Error");
    EXPECT_EQ(traceEvents(disk), (std::vector<std::string>{"moduleLoad NEWS.MOD", "exit 1"}));
}

// The start-up tune loads normally and F1, pressed in the main loop, asks for the broken module.
// Only the failed load and the last event are checked, not what lies between them.
TEST(ExitPaths, BrokenModuleAtASongChange) {
    FixtureDisk disk(withBrokenModule("FANFARE.MOD"));
    SimResult run = runSim(disk.dir(), {"--key", "1100:3B", "--trace", "t.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("MIDAS Error: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "Fatal Error");
    std::vector<std::string> events = traceEvents(disk);
    EXPECT_TRUE(contains(events, "moduleLoad FANFARE.MOD"));
    EXPECT_EQ(events.back(), "exit 1");
}

// The variant has to be the first argument. With {"--key", "1100:3B"} the command line becomes:
// variant, --trace, t.txt, --key, 1100:3B. args is taken by value, so the insertion changes only
// this copy.
SimResult runVariant(const FixtureDisk& disk, const std::string& variant,
                     std::vector<std::string> args = {}) {
    args.insert(args.begin(), {variant, "--trace", "t.txt"});
    return runProgram(VORTELIX_SIM_VARIANTS_PATH, disk.dir(), args);
}

// The refusal comes before the first module load, so the exit is the only event.
TEST(ExitPaths, VideoModeRefused) {
    FixtureDisk disk;
    SimResult run = runVariant(disk, "refuse-video");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Cannot set VESA video mode 640x480 at 256 colors.\nFatal Error");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(traceEvents(disk), std::vector<std::string>{"exit 0"});
}

// Heap damage ends with status 0, unlike a sound error, and leaves standard error empty.
TEST(ExitPaths, HeapCorruptedAfterTheStartUpLoad) {
    FixtureDisk disk;
    SimResult run = runVariant(disk, "corrupt-heap");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Heap corrupted. Reset your system as soon as possible.\nFatal Error");
    EXPECT_EQ(run.err, "");
    // Found right after the load, before the tune plays.
    EXPECT_EQ(traceEvents(disk), (std::vector<std::string>{"moduleLoad NEWS.MOD", "exit 0"}));
}

TEST(ExitPaths, HeapCorruptedFoundAtASongChange) {
    FixtureDisk disk;
    SimResult run = runVariant(disk, "corrupt-heap-later", {"--key", "1100:3B"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Heap corrupted. Reset your system as soon as possible.\nFatal Error");
    std::vector<std::string> events = traceEvents(disk);
    // The range below starts three events before the end; with fewer events that iterator would be
    // invalid, so the test has to stop here.
    ASSERT_GE(events.size(), 3u);
    // Found after the free, before the next module is loaded.
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{"moduleStop", "moduleFree", "exit 0"}));
}

} // namespace
