// The disk as a ZIP archive on a whole run: played read-only as the folder it was made from, and
// a damaged or foreign archive refused with one line before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture_disk.h"
#include "support/sim_runner.h"

namespace {

namespace fs = std::filesystem;
using fixture::FixtureDisk;

std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Zips what is inside folder (the disk's own files at the archive's top), or with inFolder the
// folder itself (the files under "<folder name>/").
void zipDisk(const fs::path& folder, const fs::path& archive, bool inFolder) {
    const std::string command =
        inFolder ? "cd " + quoted(folder.parent_path()) + " && zip -q -r -X " + quoted(archive) +
                       " " + quoted(folder.filename())
                 : "cd " + quoted(folder) + " && zip -q -r -X " + quoted(archive) + " .";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void renameAll(const fs::path& folder, int (*change)(int)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [&](char c) { return static_cast<char>(change(c)); });
        fs::rename(entry.path(), folder / name);
    }
}

// The intro, F1 then F2 held for a few frames, and the window closed, with the screen dumped
// through it.
std::vector<std::string> runArguments() {
    return {"--key",   "1100:3B",     "--key",     "1105:BB",     "--key",
            "1110:3C", "--key",       "1115:BC",   "--dump",      "200:intro.bin",
            "--dump",  "1108:f1.bin", "--dump",    "1190:f2.bin", "--frames",
            "1200",    "--trace",     "trace.txt", "--text",      "page.bin"};
}

constexpr const char* kOutputs[] = {"intro.bin", "f1.bin", "f2.bin", "trace.txt", "page.bin"};

// A run in its own start folder with a home of its own, so where the config goes is seen.
struct DiskRun {
    SimResult result;
    fs::path start;
    fs::path home;
};

DiskRun runDisk(const fs::path& disk, const fs::path& under) {
    DiskRun run;
    run.start = under / "start";
    run.home = under / "home";
    fs::create_directories(run.start);
    fs::create_directories(run.home);
    std::vector<std::string> args = runArguments();
    args.push_back(disk.string());
    run.result = runProgram(VORTELIX_SIM_PATH, run.start, args, {},
                            {"HOME=" + run.home.string(), "XDG_CONFIG_HOME"});
    return run;
}

struct ArchiveCase {
    const char* name;
    bool inFolder;      // the files inside one folder of the archive
    int (*change)(int); // applied to every letter of every file name, or null
};

void PrintTo(const ArchiveCase& c, std::ostream* out) {
    *out << c.name;
}

class ZippedDisk : public testing::TestWithParam<ArchiveCase> {};

TEST_P(ZippedDisk, PlaysAsTheFolderItWasMadeFrom) {
    const ArchiveCase& c = GetParam();
    FixtureDisk disk;
    const fs::path root = makeTempDir();
    const fs::path folderRun = root / "folder";
    const DiskRun plain = runDisk(disk.dir(), folderRun);
    ASSERT_EQ(plain.result.status, 0) << plain.result.err;

    const fs::path named = root / "mydisk";
    fs::copy(disk.dir(), named);
    if (c.change != nullptr) {
        renameAll(named, c.change);
    }
    const fs::path archive = root / "disk.zip";
    zipDisk(named, archive, c.inFolder);
    fs::remove_all(named);
    const std::uintmax_t archiveBytes = fs::file_size(archive);

    const DiskRun zipped = runDisk(archive, root / "zipped");
    EXPECT_EQ(zipped.result.status, 0) << zipped.result.err;
    EXPECT_EQ(zipped.result.err, plain.result.err);
    EXPECT_EQ(zipped.result.out, plain.result.out);
    for (const char* output : kOutputs) {
        EXPECT_FALSE(readBytes(plain.start / output).empty()) << output;
        EXPECT_TRUE(readBytes(zipped.start / output) == readBytes(plain.start / output)) << output;
    }
    // The archive's own VORTELIX.CFG was read: no dialog, nothing saved, the archive untouched.
    EXPECT_EQ(listing(zipped.home), std::vector<std::string>{});
    EXPECT_EQ(fs::file_size(archive), archiveBytes);
    EXPECT_EQ(listing(root),
              (std::vector<std::string>{
                  "disk.zip", "folder", "folder/home", "folder/start", "folder/start/f1.bin",
                  "folder/start/f2.bin", "folder/start/intro.bin", "folder/start/page.bin",
                  "folder/start/trace.txt", "zipped", "zipped/home", "zipped/start",
                  "zipped/start/f1.bin", "zipped/start/f2.bin", "zipped/start/intro.bin",
                  "zipped/start/page.bin", "zipped/start/trace.txt"}));
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZippedDisk,
    testing::Values(ArchiveCase{"Flat", false, nullptr}, ArchiveCase{"InOneFolder", true, nullptr},
                    ArchiveCase{"FlatLowerCase", false, [](int c) { return std::tolower(c); }},
                    ArchiveCase{"InOneFolderLowerCase", true,
                                [](int c) { return std::tolower(c); }}),
    [](const testing::TestParamInfo<ArchiveCase>& info) { return info.param.name; });

// Without a config in the archive the setup dialog runs, and its answers go to the user's
// folder: the archive is never written.
TEST(ZippedDiskConfig, TheSetupsAnswersGoToTheUsersFolder) {
    fixture::DiskOptions options;
    options.sound = fixture::SoundChoice::None;
    FixtureDisk disk(options);
    const fs::path root = makeTempDir();
    const fs::path archive = root / "disk.zip";
    zipDisk(disk.dir(), archive, false);
    const std::vector<std::uint8_t> before = readBytes(archive);
    const fs::path home = root / "home";
    fs::create_directories(home);
    // Enter on every screen of the dialog takes its preselected answers.
    const SimResult run = runProgram(VORTELIX_SIM_PATH, root, {"--frames", "30", archive.string()},
                                     "\r\r\r\r\r\r", {"HOME=" + home.string(), "XDG_CONFIG_HOME"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(home / ".config/vortelix/VORTELIX.CFG").size(), 14u);
    EXPECT_TRUE(readBytes(archive) == before);
    fs::remove_all(root);
}

void put16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    put16(bytes, static_cast<std::uint16_t>(value));
    put16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// One deflated member, VORTELIX.GFX, whose headers say it inflates to declaredBytes from ten
// bytes of data: the shape of a zip bomb.
std::string archiveDeclaring(std::uint32_t declaredBytes) {
    const std::string name = "VORTELIX.GFX";
    const std::uint32_t dataBytes = 10;
    std::vector<std::uint8_t> bytes;
    const auto header = [&](bool central) {
        put32(bytes, central ? 0x02014b50 : 0x04034b50);
        if (central) {
            put16(bytes, 20); // made by
        }
        put16(bytes, 20);   // needed
        put16(bytes, 0);    // flags
        put16(bytes, 8);    // deflate
        put16(bytes, 0);    // time
        put16(bytes, 0x21); // date
        put32(bytes, 0x12345678);
        put32(bytes, dataBytes);
        put32(bytes, declaredBytes);
        put16(bytes, static_cast<std::uint16_t>(name.size()));
        put16(bytes, 0); // extra
        if (central) {
            put16(bytes, 0); // comment
            put16(bytes, 0); // disk
            put16(bytes, 0); // internal attributes
            put32(bytes, 0); // external attributes
            put32(bytes, 0); // the local header's offset
        }
        bytes.insert(bytes.end(), name.begin(), name.end());
    };
    header(false);
    bytes.insert(bytes.end(), dataBytes, 0);
    const auto centralAt = static_cast<std::uint32_t>(bytes.size());
    header(true);
    const auto centralBytes = static_cast<std::uint32_t>(bytes.size() - centralAt);
    put32(bytes, 0x06054b50);
    put16(bytes, 0);
    put16(bytes, 0);
    put16(bytes, 1);
    put16(bytes, 1);
    put32(bytes, centralBytes);
    put32(bytes, centralAt);
    put16(bytes, 0);
    return std::string(bytes.begin(), bytes.end());
}

struct DamageCase {
    const char* name;
    const char* file;                         // the archive's name in the start folder
    std::string (*make)(const fs::path& disk, // the bytes, from a good disk folder
                        const fs::path& scratch);
    std::string reason; // after "<file>: "
};

std::string zippedBytes(const fs::path& disk, const fs::path& scratch, const char* options) {
    const fs::path archive = scratch / "made.zip";
    const std::string command =
        "cd " + quoted(disk) + " && zip -q -r -X " + options + " " + quoted(archive) + " .";
    if (std::system(command.c_str()) != 0) {
        return "";
    }
    const std::string bytes = readFile(archive);
    fs::remove(archive);
    return bytes;
}

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedArchive : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedArchive, IsRefusedWithOneLineAndNothingRuns) {
    const DamageCase& c = GetParam();
    FixtureDisk disk;
    const fs::path root = makeTempDir();
    const fs::path scratch = root / "scratch";
    const fs::path start = root / "start";
    fs::create_directories(scratch);
    fs::create_directories(start);
    const std::string bytes = c.make(disk.dir(), scratch);
    writeFile(start / c.file, bytes);
    const SimResult run =
        runProgram(VORTELIX_SIM_PATH, start, {"--trace", "t.txt", "--frames", "30", c.file},
                   "\r\r\r", {"HOME=" + (root / "home").string(), "XDG_CONFIG_HOME"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vortelix-sim: " + std::string(c.file) + ": " + c.reason + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(listing(start), std::vector<std::string>{c.file});
    EXPECT_EQ(readFile(start / c.file), bytes);
    EXPECT_FALSE(fs::exists(root / "home"));
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedArchive,
    testing::Values(
        DamageCase{"Truncated", "disk.zip",
                   [](const fs::path& disk, const fs::path& scratch) {
                       const std::string whole = zippedBytes(disk, scratch, "");
                       return whole.substr(0, whole.size() / 2);
                   },
                   "not a readable ZIP archive: not a zip archive"},
        DamageCase{"Garbage", "disk.zip",
                   [](const fs::path&, const fs::path&) {
                       std::string bytes;
                       for (int i = 0; i < 4096; ++i) {
                           bytes.push_back(static_cast<char>((i * 131 + 7) % 251));
                       }
                       return bytes;
                   },
                   "not a readable ZIP archive: not a zip archive"},
        // A file named otherwise that begins as an archive is read as one all the same.
        DamageCase{"TruncatedWithoutTheName", "disk",
                   [](const fs::path& disk, const fs::path& scratch) {
                       return zippedBytes(disk, scratch, "").substr(0, 1000);
                   },
                   "not a readable ZIP archive: not a zip archive"},
        DamageCase{"Empty", "disk.zip",
                   [](const fs::path&, const fs::path&) { return std::string(); },
                   "not a readable ZIP archive: the file is empty"},
        // Stored, not deflated, so one flipped byte of the library's data fails only its CRC.
        DamageCase{"BadCrc", "disk.zip",
                   [](const fs::path& disk, const fs::path& scratch) {
                       std::string bytes = zippedBytes(disk, scratch, "-0");
                       const std::string library = readFile(disk / "VORTELIX.GFX");
                       const std::size_t at = bytes.find(library);
                       if (at != std::string::npos) {
                           bytes[at + library.size() / 2] ^= 0x55;
                       }
                       return bytes;
                   },
                   "not a readable ZIP archive: VORTELIX.GFX: CRC error"},
        DamageCase{"DeclaresAHugeFile", "disk.zip",
                   [](const fs::path&, const fs::path&) { return archiveDeclaring(0xF0000000); },
                   "not a readable ZIP archive: VORTELIX.GFX is 4026531840 bytes, more than a "
                   "disk file can hold"},
        DamageCase{"TwoTopFolders", "disk.zip",
                   [](const fs::path& disk, const fs::path& scratch) {
                       fs::copy(disk, scratch / "one");
                       fs::copy(disk, scratch / "two");
                       const std::string command =
                           "cd " + quoted(scratch) + " && zip -q -r -X made.zip one two";
                       if (std::system(command.c_str()) != 0) {
                           return std::string();
                       }
                       return readFile(scratch / "made.zip");
                   },
                   "not a Vortelix disk (no VORTELIX.GFX in it)"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

} // namespace
