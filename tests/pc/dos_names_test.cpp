// DOS names: the program's upper-case names find the disk's files whatever their case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "pc/dos_files.h"
#include "pc/dos_names.h"

namespace {

struct MatchCase {
    const char* name;
    std::vector<std::string> entries;
    std::string wanted;
    // Empty when no entry matches.
    std::string expected;
};

class DosNameMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(DosNameMatch, PicksTheSameEntryEveryTime) {
    EXPECT_EQ(dosMatchName(GetParam().wanted, GetParam().entries), GetParam().expected);
    // A folder lists its entries in no fixed order, so the same entry must win when they come the
    // other way round.
    std::vector<std::string> reversed(GetParam().entries.rbegin(), GetParam().entries.rend());
    EXPECT_EQ(dosMatchName(GetParam().wanted, reversed), GetParam().expected);
}

// An exact spelling wins, then the lowest in byte order. Capitals sort before small letters, so
// Funk.mod beats fUNK.MOD on its first byte, and fUNK.MOD beats funk.mod on its second. Bytes
// outside ASCII are compared as they are: 0xbc and 0x9c differ, so those names do not match.
INSTANTIATE_TEST_SUITE_P(
    Cases, DosNameMatch,
    testing::Values(
        MatchCase{"LowerCaseFile", {".", "..", "funk.mod"}, "FUNK.MOD", "funk.mod"},
        MatchCase{"MixedCaseFile", {"Vortelix.gfx", "NEWS.MOD"}, "VORTELIX.GFX", "Vortelix.gfx"},
        MatchCase{
            "ExactSpellingFirst", {"FUNK.MOD", "Funk.mod", "funk.mod"}, "Funk.mod", "Funk.mod"},
        MatchCase{
            "ElseFirstInByteOrder", {"funk.mod", "fUNK.MOD", "Funk.mod"}, "FUNK.MOD", "Funk.mod"},
        MatchCase{"UpperBeforeLower", {"funk.mod", "fUNK.MOD"}, "FUNK.MOD", "fUNK.MOD"},
        MatchCase{"LongerNameNoMatch", {"FUNK.MODX", "XFUNK.MOD"}, "FUNK.MOD", ""},
        MatchCase{"ShorterNameNoMatch", {"FUNK.MO"}, "FUNK.MOD", ""},
        MatchCase{"OnlyAsciiFolds", {"f\xc3\xbcnk.mod"}, "F\xc3\x9cNK.MOD", ""},
        MatchCase{"PunctuationIsExact", {"funk_mod"}, "FUNK.MOD", ""},
        MatchCase{"NothingThere", {}, "FUNK.MOD", ""}),
    [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

// A temporary folder made the current one for the test, and left again after it.
class InFolder : public testing::Test {
  protected:
    void SetUp() override {
        // The current folder belongs to the whole process, so it is kept here to be put back after
        // the test.
        previous_ = std::filesystem::current_path();
        char pattern[] = "/tmp/vortelix-names-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        // An empty path forgets the kept place. That setting outlives a test, and without this a
        // later one would find VORTELIX.CFG sent to a folder that is gone.
        dosKeepFileAt("VORTELIX.CFG", "");
        // The process leaves the folder before it is removed, or it would be left with a current
        // folder that no longer exists.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    static void write(const std::string& name, const std::string& bytes) {
        // The names used are relative, so the files land in the temporary folder that SetUp made
        // current.
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& path) {
        // A file that cannot be opened reads as an empty string, so a comparison with expected
        // bytes fails rather than throws.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

// A name with no match comes back as it was given, which lets a new file be made under it.
// SUB/X.MOD also stays unchanged although sub/x.mod exists: a path with a folder in it is not
// matched.
TEST_F(InFolder, HostPathsOfTheDisksNames) {
    write("news.mod", "n");
    write("Vortelix.GFX", "g");
    std::filesystem::create_directory("sub");
    write("sub/x.mod", "x");
    const struct {
        const char* dosName;
        const char* hostPath;
    } cases[] = {
        {"NEWS.MOD", "news.mod"}, {"news.mod", "news.mod"},   {"VORTELIX.GFX", "Vortelix.GFX"},
        {"FUNK.MOD", "FUNK.MOD"}, {"SUB/X.MOD", "SUB/X.MOD"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dosHostPath(c.dosName), c.hostPath) << c.dosName;
    }
}

TEST_F(InFolder, DosFilesReadTheFileOfAnyCaseAndRewriteItUnderItsOwnName) {
    write("vortelix.cfg", "old");
    const DosResult created = dosCreate("VORTELIX.CFG");
    ASSERT_EQ(created.error, 0);
    const unsigned char bytes[] = {'n', 'e', 'w'};
    EXPECT_EQ(dosWrite(created.value, bytes, 3).value, 3);
    EXPECT_EQ(dosClose(created.value).error, 0);
    EXPECT_EQ(read("vortelix.cfg"), "new");
    // On a file system that ignores case both spellings exist and are the same file, which is
    // fine. The check fails only if the create made a second file beside the old one.
    EXPECT_FALSE(std::filesystem::exists("VORTELIX.CFG") &&
                 !std::filesystem::equivalent("VORTELIX.CFG", "vortelix.cfg"));
    const DosResult opened = dosOpenForReading("Vortelix.Cfg");
    ASSERT_EQ(opened.error, 0);
    unsigned char back[8] = {};
    // The buffer has room for 8 bytes and the file holds 3, so the result has to be the count read
    // and not the count asked for.
    EXPECT_EQ(dosRead(opened.value, back, sizeof back).value, 3);
    dosClose(opened.value);
}

// A link stays a link: the file it names is replaced, or made when the link dangles.
TEST_F(InFolder, ACreateThroughALinkWritesTheFileItNames) {
    const struct {
        const char* name;
        bool targetThere;
    } cases[] = {{"ToAFile", true}, {"Dangling", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directory("saved");
        if (c.targetThere) {
            write("saved/real.cfg", "old");
        }
        // The target is relative to the folder of the link, so it names saved/real.cfg there. In
        // the second round that file does not exist yet, though its folder does.
        std::filesystem::create_symlink("saved/real.cfg", "VORTELIX.CFG");
        const DosResult created = dosCreate("VORTELIX.CFG");
        ASSERT_EQ(created.error, 0);
        const unsigned char bytes[] = {'n', 'e', 'w'};
        EXPECT_EQ(dosWrite(created.value, bytes, 3).value, 3);
        EXPECT_EQ(dosClose(created.value).error, 0);
        // Replacing the name itself with a new file would put a regular file here and leave the
        // target without the new bytes.
        EXPECT_TRUE(std::filesystem::is_symlink("VORTELIX.CFG"));
        EXPECT_EQ(read("saved/real.cfg"), "new");
        // This removes the link and not its target. Both have to go, since the next round makes
        // the same link and folder again.
        std::filesystem::remove("VORTELIX.CFG");
        std::filesystem::remove_all("saved");
    }
}

TEST_F(InFolder, AKeptFileGoesToItsPlaceAndItsFoldersAreMadeOnlyToWriteIt) {
    const std::string kept = (folder_ / "cfg/vortelix/VORTELIX.CFG").string();
    dosKeepFileAt("VORTELIX.CFG", kept);
    // The kept place answers for the name in whatever case, before a file or even its folder
    // exists.
    EXPECT_EQ(dosHostPath("vortelix.cfg"), kept);
    EXPECT_EQ(dosOpenForReading("VORTELIX.CFG").error, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "cfg")); // reading makes nothing
    const DosResult created = dosCreate("VORTELIX.CFG");
    ASSERT_EQ(created.error, 0);
    dosClose(created.value);
    EXPECT_TRUE(std::filesystem::is_regular_file(kept));
    // The mask leaves just the nine permission bits. The folder made for the file must give its
    // owner full rights and others none.
    EXPECT_EQ(std::filesystem::status(folder_ / "cfg/vortelix").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // With the kept place forgotten, the name is looked up in the current folder again, and with
    // no match there it comes back unchanged.
    dosKeepFileAt("VORTELIX.CFG", "");
    EXPECT_EQ(dosHostPath("VORTELIX.CFG"), "VORTELIX.CFG");
}

// A kept name with the folder's fallback reads the folder's own file only while nothing is at its
// kept place; it is always created at the kept place.
TEST_F(InFolder, AKeptFilesFallbackIsReadOnlyWhileItsPlaceIsEmpty) {
    const std::string kept = (folder_ / "cfg/VORTELIX.CFG").string();
    const struct {
        const char* name;
        bool fallback;
        const char* inFolder; // the folder's own file, "" for none
        const char* atKept;   // "file", "folder" or "" for nothing there
        // The path that dosReadPath should give.
        std::string read;
    } cases[] = {
        {"NothingKeptFolderHasIt", true, "vortelix.cfg", "", "vortelix.cfg"},
        {"NothingAnywhere", true, "", "", kept},
        {"KeptFileWins", true, "vortelix.cfg", "file", kept},
        {"KeptFolderWins", true, "vortelix.cfg", "folder", kept},
        {"NoFallback", false, "vortelix.cfg", "", kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the round before left at the kept place and in the folder. Neither removal
        // fails when there is nothing to remove.
        std::filesystem::remove_all(folder_ / "cfg");
        std::filesystem::remove(folder_ / "vortelix.cfg");
        if (c.inFolder[0] != '\0') {
            write(c.inFolder, "own");
        }
        if (std::string(c.atKept) == "file") {
            std::filesystem::create_directory(folder_ / "cfg");
            write(kept, "kept");
        } else if (std::string(c.atKept) == "folder") {
            // Makes a folder at the very path of the kept file. It holds the place, so the
            // folder's own file must not be read instead.
            std::filesystem::create_directories(kept);
        }
        dosKeepFileAt("VORTELIX.CFG", kept, c.fallback);
        // Reading may fall back to the folder's own file, while dosHostPath gives the kept place
        // in every case. With no file in either, the kept path is the answer.
        EXPECT_EQ(dosReadPath("Vortelix.Cfg"), c.read);
        EXPECT_EQ(dosHostPath("VORTELIX.CFG"), kept);
    }
    // A file the program creates goes to the kept place, and is read from there from then on.
    std::filesystem::remove_all(folder_ / "cfg");
    dosKeepFileAt("VORTELIX.CFG", kept, true);
    // The cfg folder was removed above, so the create has to make it again.
    const DosResult created = dosCreate("VORTELIX.CFG");
    ASSERT_EQ(created.error, 0);
    const unsigned char bytes[] = {'n', 'e', 'w'};
    EXPECT_EQ(dosWrite(created.value, bytes, 3).value, 3);
    EXPECT_EQ(dosClose(created.value).error, 0);
    EXPECT_EQ(read(kept), "new");
    // The last round left this file with the bytes "own". They must survive, as the create may not
    // write through the fallback.
    EXPECT_EQ(read("vortelix.cfg"), "own");
    // The same setting gives a new answer: now that the kept file exists, it goes before the
    // folder's own.
    EXPECT_EQ(dosReadPath("VORTELIX.CFG"), kept);
}

TEST_F(InFolder, AFolderWhereAKeptFilesFolderShouldBeFailsTheCreate) {
    write("cfg", "a file, not a folder");
    dosKeepFileAt("VORTELIX.CFG", (folder_ / "cfg/vortelix/VORTELIX.CFG").string());
    const DosResult created = dosCreate("VORTELIX.CFG");
    EXPECT_EQ(created.value, -1);
    // The test asks only for a nonzero error beside the value -1, and does not tie the failure to
    // one error number.
    EXPECT_NE(created.error, 0);
    // The file in the way must come through unchanged, neither replaced by a folder nor emptied.
    EXPECT_EQ(read("cfg"), "a file, not a folder");
}

} // namespace
