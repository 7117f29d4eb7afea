// The disk folder: which one a run takes, what refuses it, and where the configuration is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <unistd.h>

#include "pc/disk_folder.h"
#include "pc/dos_files.h"
#include "pc/dos_names.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

// The first name is the marker that makes a folder a disk, the second the configuration file that
// the placement test creates.
constexpr DiskNames kNames{"VORTELIX.GFX", "VORTELIX.CFG"};
// setuid takes the bare number, so the user database needs no entry for it.
constexpr uid_t kNobody = 65534;

struct ConfigFolderCase {
    const char* name;
    // A null pointer stands for an unset variable and "" for one that is set but empty. Both have
    // their own cases.
    const char* xdgConfigHome;
    const char* home;
    std::string expected; // "~" stands for the account's home from the user database
};

class UserConfigFolder : public testing::TestWithParam<ConfigFolderCase> {};

TEST_P(UserConfigFolder, FollowsTheXdgRules) {
    std::string expected = GetParam().expected;
    if (expected.starts_with("~")) {
        const passwd* user = getpwuid(getuid());
        ASSERT_NE(user, nullptr);
        // Dropping the one character "~" keeps the slash after it: with /home/u in the user
        // database, "~/.config/vortelix" becomes "/home/u/.config/vortelix".
        expected = user->pw_dir + expected.substr(1);
    }
    EXPECT_EQ(diskUserConfigFolder(GetParam().xdgConfigHome, GetParam().home), expected);
}

// The choice falls through three steps. An absolute XDG folder wins; when it is unset, empty or
// relative, .config under HOME is taken; when HOME too is unset, empty or relative, the home from
// the user database stands in.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserConfigFolder,
    testing::Values(
        ConfigFolderCase{"XdgSet", "/x/conf", "/home/u", "/x/conf/vortelix"},
        ConfigFolderCase{"XdgUnset", nullptr, "/home/u", "/home/u/.config/vortelix"},
        ConfigFolderCase{"XdgEmpty", "", "/home/u", "/home/u/.config/vortelix"},
        ConfigFolderCase{"XdgRelativeIsIgnored", "conf", "/home/u", "/home/u/.config/vortelix"},
        ConfigFolderCase{"NoHomeVariable", nullptr, nullptr, "~/.config/vortelix"},
        ConfigFolderCase{"EmptyHomeVariable", nullptr, "", "~/.config/vortelix"},
        ConfigFolderCase{"RelativeHomeVariable", nullptr, "home/u", "~/.config/vortelix"}),
    [](const testing::TestParamInfo<ConfigFolderCase>& info) { return info.param.name; });

// Runs body in a child, so its current folder, environment and user stay its own; the line it
// gives is what the child writes.
ChildOutput inChild(const std::function<std::string()>& body) {
    return runInChild([&] {
        const std::string line = body();
        // The child ends with 0 only if the whole line went out in one write, so a test that
        // checks the status knows its text is complete. This is the system's write, as the
        // function stands outside the fixture that has its own.
        return write(STDOUT_FILENO, line.data(), line.size()) == static_cast<ssize_t>(line.size())
                   ? 0
                   : 1;
    });
}

// Gives each test a new folder under /tmp, with helpers to fill it and to list it. Tests that
// expect nothing else to be written compare a listing from before with one from after.
class DiskFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp puts the real name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vortelix-disk-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Everyone may pass, so a child that gives up root can reach its folders.
        fs::permissions(root_, fs::perms::all);
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
            // A folder left at mode 0555 would not let an ordinary user delete what is in it. The
            // iterator gives a folder before it goes into it, so the owner's rights are back
            // before the removal. Errors go to ignored and do not throw.
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(root_, ignored);
    }
    fs::path folder(const std::string& name) {
        fs::create_directories(root_ / name);
        // The mode given at creation is cut by the umask, so it is set again here. A child running
        // as another user can then write in the folder.
        fs::permissions(root_ / name, fs::perms::all);
        return root_ / name;
    }
    static void write(const fs::path& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next line runs.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::vector<std::string> listing(const fs::path& where) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(where)) {
            names.push_back(fs::relative(entry.path(), where).string());
        }
        // Folders are read in no fixed order, so two listings can be compared only once sorted.
        // They hold the names of files and folders, not their contents.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path root_;
};

struct EnterCase {
    const char* name;
    const char* folder; // under the test's root; created unless it starts with "missing"
    const char* marker; // the marker file's name in it, "" for none, "/" for a folder so named
    // When false, diskEnter is expected to take a folder without the marker.
    bool checkMarker;
    bool entered;
    const char* errorPart; // a part of the one-line error
};

// DiskFolderTest is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DiskEnterRefusal : public DiskFolderTest, public testing::WithParamInterface<EnterCase> {};

TEST_P(DiskEnterRefusal, NamesTheFolderAndWritesNothing) {
    const EnterCase& c = GetParam();
    const fs::path disk = root_ / c.folder;
    if (!std::string(c.folder).starts_with("missing")) {
        folder(c.folder);
        if (std::string(c.marker) == "/") {
            fs::create_directory(disk / "VORTELIX.GFX");
        } else if (c.marker[0] != '\0') {
            write(disk / c.marker, "LIB");
        }
    }
    const std::vector<std::string> before = listing(root_);
    // Entering changes the current folder, so it happens in the child. The line reads "entered" or
    // "refused", the current folder, a "|" and the error, which the parent takes apart at the
    // first "|".
    const ChildOutput report = inChild([&] {
        std::string error;
        const bool entered = diskEnter(disk.string(), kNames, c.checkMarker, false, error);
        return std::string(entered ? "entered " : "refused ") + fs::current_path().string() + "|" +
               error;
    });
    ASSERT_EQ(report.status, 0);
    if (c.entered) {
        // The full comparison also proves that the child's current folder is the disk and that the
        // error stayed empty.
        EXPECT_EQ(report.out, "entered " + disk.string() + "|");
    } else {
        EXPECT_TRUE(report.out.starts_with("refused ")) << report.out;
        const std::string error = report.out.substr(report.out.find('|') + 1);
        // A refusal starts with the folder as it was given, then a colon and the reason, on a
        // single line.
        EXPECT_TRUE(error.starts_with(disk.string() + ": ")) << error;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    EXPECT_EQ(listing(root_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskEnterRefusal,
    testing::Values(EnterCase{"ADisk", "disk", "VORTELIX.GFX", true, true, ""},
                    EnterCase{"MarkerInAnyCase", "disk", "vortelix.Gfx", true, true, ""},
                    EnterCase{"NoMarker", "disk", "", true, false, "no VORTELIX.GFX"},
                    EnterCase{"MarkerAFolder", "disk", "/", true, false, "no VORTELIX.GFX"},
                    EnterCase{"OtherFilesOnly", "disk", "VORTELIX.GF", true, false,
                              "no VORTELIX.GFX"},
                    EnterCase{"NoSuchFolder", "missing", "", true, false, "no such folder"},
                    EnterCase{"AFileNotAFolder", "missing-file", "", true, false, "no such folder"},
                    EnterCase{"UncheckedFolderWithoutMarker", "disk", "", false, true, ""}),
    [](const testing::TestParamInfo<EnterCase>& info) { return info.param.name; });

// Where VORTELIX.CFG lands when the program writes it, and that nothing else is written.
enum class Lands { InDisk, InXdg, InHomeConfig, Refused };

struct PlacementCase {
    const char* name;
    bool readOnlyDisk; // mode 0555, entered by an unprivileged user
    // Passed on to diskEnter. When true, the configuration goes to the user's folder even if the
    // disk can be written.
    bool installed;
    bool xdgSet;
    const char* inTheWay; // "" or a path under the root made a folder (or "file:" a file) first
    Lands lands;
};

class ConfigPlacement : public DiskFolderTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(ConfigPlacement, TheConfigLandsWhereTheUserCanWriteIt) {
    const PlacementCase& c = GetParam();
    const fs::path disk = folder("disk");
    write(disk / "VORTELIX.GFX", "LIB");
    const fs::path home = folder("home");
    const fs::path xdg = folder("xdg");
    std::string inTheWay = c.inTheWay;
    if (inTheWay.starts_with("file:")) {
        // The prefix "file:" is five characters long, so "file:xdg/vortelix" makes a file at
        // xdg/vortelix. Its bytes are checked again at the end.
        write(root_ / inTheWay.substr(5), "keep");
    } else if (!inTheWay.empty()) {
        fs::create_directories(root_ / inTheWay);
    }
    if (c.readOnlyDisk) {
        // This has to follow the writing of the marker, as an ordinary user can add no file to the
        // folder from here on.
        fs::permissions(disk, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    // Taken after the whole setup, so a difference later on is the child's work.
    const std::vector<std::string> before = listing(root_);
    const ChildOutput report = inChild([&] {
        // root may write any folder, so a read-only disk is entered as nobody.
        if (c.readOnlyDisk && geteuid() == 0 && setuid(kNobody) != 0) {
            return std::string("cannot become nobody");
        }
        // HOME is set in both XDG cases, so a file landing in xdg shows that XDG_CONFIG_HOME goes
        // first.
        setenv("HOME", home.c_str(), 1);
        if (c.xdgSet) {
            setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
        } else {
            // The child inherits the variables of whoever runs the tests, so leaving it alone
            // would not make it unset.
            unsetenv("XDG_CONFIG_HOME");
        }
        std::string error;
        if (!diskEnter(disk.string(), kNames, true, c.installed, error)) {
            return "refused: " + error;
        }
        const DosResult file = dosCreate("VORTELIX.CFG");
        if (file.error != 0) {
            return "create failed: " + std::to_string(file.error);
        }
        const unsigned char bytes[14] = {1, 2, 3};
        dosWrite(file.value, bytes, sizeof bytes);
        dosClose(file.value);
        // Opened by the same DOS name, to show that reading looks in the place where creating put
        // the file.
        const DosResult back = dosOpenForReading("VORTELIX.CFG");
        dosClose(back.value);
        return std::string(back.error == 0 ? "written" : "not read back");
    });
    ASSERT_EQ(report.status, 0);
    std::vector<std::string> expected = before;
    const auto add = [&](std::initializer_list<const char*> names) {
        expected.insert(expected.end(), names.begin(), names.end());
        // Keeps the list in the order that listing gives, since the two are compared as they
        // stand.
        std::sort(expected.begin(), expected.end());
    };
    switch (c.lands) {
    case Lands::InDisk:
        EXPECT_EQ(report.out, "written");
        add({"disk/VORTELIX.CFG"});
        break;
    case Lands::InXdg:
        EXPECT_EQ(report.out, "written");
        // The folders made on the way count as well: xdg was there before, but xdg/vortelix is
        // new. Under home, .config is new too.
        add({"xdg/vortelix", "xdg/vortelix/VORTELIX.CFG"});
        break;
    case Lands::InHomeConfig:
        EXPECT_EQ(report.out, "written");
        add({"home/.config", "home/.config/vortelix", "home/.config/vortelix/VORTELIX.CFG"});
        break;
    case Lands::Refused:
        // Nothing is added to the expected list, so a failed create must leave no file and no
        // half-made folder behind.
        EXPECT_TRUE(report.out.starts_with("create failed")) << report.out;
        break;
    }
    EXPECT_EQ(listing(root_), expected);
    if (inTheWay.starts_with("file:")) {
        std::ifstream kept(root_ / inTheWay.substr(5));
        // The listing compares names only, so the bytes show that the file in the way was not
        // overwritten.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    }
}

// The folder in the way on the disk is spelled vortelix.cfg, yet it must stop the create of
// VORTELIX.CFG: the match ignores case for folders too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigPlacement,
    testing::Values(
        PlacementCase{"WritableDisk", false, false, true, "", Lands::InDisk},
        PlacementCase{"ReadOnlyDisk", true, false, true, "", Lands::InXdg},
        PlacementCase{"ReadOnlyDiskXdgUnset", true, false, false, "", Lands::InHomeConfig},
        PlacementCase{"InstalledDisk", false, true, true, "", Lands::InXdg},
        PlacementCase{"InstalledDiskXdgUnset", false, true, false, "", Lands::InHomeConfig},
        PlacementCase{"AFolderNamedLikeTheConfigInTheDisk", false, false, true, "disk/vortelix.cfg",
                      Lands::Refused},
        PlacementCase{"AFolderNamedLikeTheConfigInXdg", false, true, true,
                      "xdg/vortelix/VORTELIX.CFG", Lands::Refused},
        PlacementCase{"AFileWhereTheConfigFolderGoes", false, true, true, "file:xdg/vortelix",
                      Lands::Refused}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// An argument wins unchecked, as some/where does not exist. Without one, a current folder with the
// marker gives ".", and one without it gives the installed folder, or "." again when that is
// empty.
TEST_F(DiskFolderTest, TheRunTakesTheNamedFolderElseTheCurrentDiskElseTheInstalledOne) {
    const fs::path disk = folder("disk");
    write(disk / "vortelix.gfx", "LIB");
    const fs::path empty = folder("empty");
    const struct {
        const char* argument;
        fs::path current;
        std::string installed;
        std::string expected;
    } cases[] = {
        {"some/where", disk, "/inst", "some/where"},
        {"some/where", empty, "/inst", "some/where"},
        {nullptr, disk, "/inst", "."},
        {nullptr, empty, "/inst", "/inst"},
        {nullptr, empty, "", "."},
    };
    for (const auto& c : cases) {
        const ChildOutput report = inChild([&] {
            // Set inside the child, so the test process keeps its own current folder.
            fs::current_path(c.current);
            return diskChoose(c.argument, kNames, c.installed);
        });
        EXPECT_EQ(report.out, c.expected) << c.current;
    }
}

} // namespace
