// VORTELIX.CFG on disk: the 14-byte layout, short and long files, unreadable files, full disks,
// things under its name that are not files.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "sound/config.h"
#include "sound/errors.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

class ConfigFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vortelix-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = (dir / "VORTELIX.CFG").string();
        soundSetDefaults();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }
    void writeFile(const Bytes& bytes) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    Bytes readFile() const {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
    std::string path;
};

// Every field holds a different marker, high and low byte apart, so a swapped, shifted or
// misplaced word shows.
const Bytes kMarkerFile = {0x03, 0x00, 0x05, 0x00, 0x40, 0x02, 0x07,
                           0x00, 0x06, 0x00, 0x22, 0x56, 0x09, 0x00};

void expectMarkers(const SoundConfig& config) {
    EXPECT_EQ(config.deviceNumber, 3);
    EXPECT_EQ(config.cardType, 5);
    EXPECT_EQ(config.ioPort, 0x240);
    EXPECT_EQ(config.irqNumber, 7);
    EXPECT_EQ(config.dmaChannel, 6);
    EXPECT_EQ(config.mixingRate, 22050);
    EXPECT_EQ(config.outputMode, 9);
}

TEST_F(ConfigFileTest, DefaultsAreTheTableOnes) {
    soundConfig = SoundConfig{3, 5, 0x220, 5, 1, 8000, 10};
    soundSetDefaults();
    EXPECT_EQ(soundConfig.deviceNumber, -1);
    EXPECT_EQ(soundConfig.cardType, -1);
    EXPECT_EQ(soundConfig.ioPort, 0xFFFF);
    EXPECT_EQ(soundConfig.irqNumber, -1);
    EXPECT_EQ(soundConfig.dmaChannel, -1);
    EXPECT_EQ(soundConfig.mixingRate, 44100);
    EXPECT_EQ(soundConfig.outputMode, 0);
}

TEST_F(ConfigFileTest, SavesTheSevenWordsLittleEndianInFileOrder) {
    soundConfig = SoundConfig{3, 5, 0x240, 7, 6, 22050, 9};
    ASSERT_EQ(soundWriteConfigFile(path.c_str()), kErrOk);
    EXPECT_EQ(readFile(), kMarkerFile);
}

TEST_F(ConfigFileTest, NoSoundDefaultsSaveAsTheKnownBytes) {
    soundConfig.deviceNumber = 4;
    soundConfig.cardType = 1;
    ASSERT_EQ(soundSaveConfig(path.c_str()), kErrOk);
    const Bytes expected = {0x04, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0x44, 0xAC, 0x00, 0x00};
    EXPECT_EQ(readFile(), expected);
}

TEST_F(ConfigFileTest, LoadsTheSevenWordsAsTheyAre) {
    writeFile(kMarkerFile);
    ASSERT_EQ(soundLoadConfig(path.c_str()), kErrOk);
    expectMarkers(soundConfig);
}

TEST_F(ConfigFileTest, OutOfRangeValuesLoadUnchanged) {
    writeFile({0x34, 0x12, 0x00, 0x80, 0x00, 0x00, 0xFE, 0xFF, 0x00, 0x7F, 0x00, 0x00, 0xFF, 0xFF});
    ASSERT_EQ(soundReadConfigFile(path.c_str()), kErrOk);
    EXPECT_EQ(soundConfig.deviceNumber, 0x1234);
    EXPECT_EQ(soundConfig.cardType, -32768);
    EXPECT_EQ(soundConfig.ioPort, 0);
    EXPECT_EQ(soundConfig.irqNumber, -2);
    EXPECT_EQ(soundConfig.dmaChannel, 0x7F00);
    EXPECT_EQ(soundConfig.mixingRate, 0);
    EXPECT_EQ(soundConfig.outputMode, 0xFFFF);
}

TEST_F(ConfigFileTest, SaveThenLoadGivesTheSameValues) {
    const SoundConfig cases[] = {
        {3, 5, 0x220, 5, 1, 44100, 9},      {0, 1, 0x240, -1, -1, 8000, 10},
        {-1, -1, 0xFFFF, -1, -1, 44100, 0}, {2, 1, 0xE80, 15, 7, 65535, 6},
        {1, 3, 0x000, 2, 0, 1, 5},
    };
    for (const SoundConfig& saved : cases) {
        soundConfig = saved;
        ASSERT_EQ(soundSaveConfig(path.c_str()), kErrOk);
        soundSetDefaults();
        ASSERT_EQ(soundLoadConfig(path.c_str()), kErrOk);
        EXPECT_EQ(soundConfig.deviceNumber, saved.deviceNumber);
        EXPECT_EQ(soundConfig.cardType, saved.cardType);
        EXPECT_EQ(soundConfig.ioPort, saved.ioPort);
        EXPECT_EQ(soundConfig.irqNumber, saved.irqNumber);
        EXPECT_EQ(soundConfig.dmaChannel, saved.dmaChannel);
        EXPECT_EQ(soundConfig.mixingRate, saved.mixingRate);
        EXPECT_EQ(soundConfig.outputMode, saved.outputMode);
    }
}

TEST_F(ConfigFileTest, SaveTruncatesALongerFile) {
    writeFile(Bytes(40, 0xAA));
    soundConfig = SoundConfig{3, 5, 0x240, 7, 6, 22050, 9};
    ASSERT_EQ(soundSaveConfig(path.c_str()), kErrOk);
    EXPECT_EQ(readFile(), kMarkerFile);
}

TEST_F(ConfigFileTest, BytesAfterTheFourteenthAreIgnored) {
    Bytes longer = kMarkerFile;
    longer.insert(longer.end(), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    writeFile(longer);
    ASSERT_EQ(soundLoadConfig(path.c_str()), kErrOk);
    expectMarkers(soundConfig);
}

// A short file stops at the word it cannot read whole; the words before it are in place and the
// rest keep their defaults.
TEST_F(ConfigFileTest, ShortFileKeepsTheWholeWordsReadBeforeIt) {
    const SoundConfig defaults;
    for (std::size_t size = 0; size < kMarkerFile.size(); ++size) {
        SCOPED_TRACE(size);
        writeFile(Bytes(kMarkerFile.begin(), kMarkerFile.begin() + static_cast<long>(size)));
        soundSetDefaults();
        EXPECT_EQ(soundReadConfigFile(path.c_str()), kErrUnexpectedEof);
        const std::size_t words = size / 2;
        EXPECT_EQ(soundConfig.deviceNumber, words > 0 ? 3 : defaults.deviceNumber);
        EXPECT_EQ(soundConfig.cardType, words > 1 ? 5 : defaults.cardType);
        EXPECT_EQ(soundConfig.ioPort, words > 2 ? 0x240 : defaults.ioPort);
        EXPECT_EQ(soundConfig.irqNumber, words > 3 ? 7 : defaults.irqNumber);
        EXPECT_EQ(soundConfig.dmaChannel, words > 4 ? 6 : defaults.dmaChannel);
        EXPECT_EQ(soundConfig.mixingRate, words > 5 ? 22050 : defaults.mixingRate);
        EXPECT_EQ(soundConfig.outputMode, defaults.outputMode);
    }
}

TEST_F(ConfigFileTest, ThirteenByteFileEndsWithUnexpectedEndOfFile) {
    writeFile(Bytes(kMarkerFile.begin(), kMarkerFile.end() - 1));
    EXPECT_EXIT(soundLoadConfig(path.c_str()), ::testing::ExitedWithCode(1),
                "MIDAS Error: Unexpected end of file\n");
}

TEST_F(ConfigFileTest, MissingFileIsFileDoesNotExist) {
    EXPECT_EQ(soundReadConfigFile(path.c_str()), kErrFileNotFound);
    EXPECT_EXIT(soundLoadConfig(path.c_str()), ::testing::ExitedWithCode(1),
                "MIDAS Error: File does not exist\n");
}

TEST_F(ConfigFileTest, FileInAMissingFolderIsFileDoesNotExist) {
    const std::string inside = (dir / "VORTELIX.CFG" / "x").string();
    writeFile(kMarkerFile);
    EXPECT_EQ(soundReadConfigFile(inside.c_str()), kErrFileNotFound); // ENOTDIR
    EXPECT_EQ(soundReadConfigFile((dir / "no" / "x").c_str()), kErrFileNotFound);
}

// A folder of that name opens (so it "exists") but cannot be read; root is not stopped by
// permission bits, so this is the unreadable file every user gets.
TEST_F(ConfigFileTest, FolderOfThatNameCannotBeReadOrWritten) {
    fs::create_directory(path);
    std::int16_t exists = -1;
    EXPECT_EQ(soundFileExists(path.c_str(), &exists), kErrOk);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(soundReadConfigFile(path.c_str()), kErrAccessDenied);
    EXPECT_EXIT(soundLoadConfig(path.c_str()), ::testing::ExitedWithCode(1),
                "MIDAS Error: Access denied\n");
    EXPECT_EXIT(soundSaveConfig(path.c_str()), ::testing::ExitedWithCode(1),
                "MIDAS Error: Access denied\n");
    EXPECT_EQ(soundConfig.deviceNumber, -1);
}

TEST_F(ConfigFileTest, FileWithoutReadPermissionIsAccessDenied) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root";
    }
    writeFile(kMarkerFile);
    fs::permissions(path, fs::perms::none);
    std::int16_t exists = -1;
    soundFileExists(path.c_str(), &exists);
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(soundReadConfigFile(path.c_str()), kErrAccessDenied);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(soundWriteConfigFile((dir / "NEW.CFG").c_str()), kErrAccessDenied);
}

TEST_F(ConfigFileTest, ExistsIsOneOnlyForAFileThatOpens) {
    std::int16_t exists = -1;
    EXPECT_EQ(soundFileExists(path.c_str(), &exists), kErrOk);
    EXPECT_EQ(exists, 0);
    writeFile({});
    EXPECT_EQ(soundFileExists(path.c_str(), &exists), kErrOk);
    EXPECT_EQ(exists, 1);
}

// A device where the file should be is no file: refused, never written to or replaced.
TEST_F(ConfigFileTest, ADeviceIsRefusedAndStaysADevice) {
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    EXPECT_EQ(soundWriteConfigFile("/dev/full"), kErrFileOpen);
    EXPECT_EXIT(soundSaveConfig("/dev/full"), ::testing::ExitedWithCode(1),
                "MIDAS Error: Unable to open file\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// How the disk refuses the write, in a child process of its own.
enum class Refusal {
    FullDisk,     // a 16 KiB tmpfs, filled, in a private mount namespace
    ShortWrite,   // files limited to 10 bytes: the one write is cut short
    SizeLimitHit, // files limited to 0 bytes: the write fails with EFBIG (SIGXFSZ ignored)
};

struct WriteFailureCase {
    const char* name;
    Refusal refusal;
    bool oldFile; // a file with other values is there before
    std::uint16_t code;
};

const WriteFailureCase kWriteFailures[] = {
    {"full disk, no file before", Refusal::FullDisk, false, kErrDiskFull},
    {"full disk, a file before", Refusal::FullDisk, true, kErrDiskFull},
    {"write cut short, no file before", Refusal::ShortWrite, false, kErrDiskFull},
    {"write cut short, a file before", Refusal::ShortWrite, true, kErrDiskFull},
    {"size limit, no file before", Refusal::SizeLimitHit, false, kErrFileWrite},
    {"size limit, a file before", Refusal::SizeLimitHit, true, kErrFileWrite},
};

constexpr int kChildSetupFailed = 120;
constexpr int kChildWrongFolder = 121;

// The folder's entries after the write: exactly the old file, or nothing.
bool folderHoldsOnly(const fs::path& folder, const std::vector<std::string>& names) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found == names;
}

// Runs in the child: the refusal set up, the write, then the folder looked at; exits with the
// write's code, or with kChildWrongFolder when anything but the old state is left.
[[noreturn]] void writeRefused(const fs::path& folder, const WriteFailureCase& c) {
    fs::create_directory(folder);
    const std::string path = (folder / "VORTELIX.CFG").string();
    const Bytes old = {0x04, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF,
                       0xFF, 0xFF, 0xFF, 0x44, 0xAC, 0x00, 0x00};
    if (c.refusal == Refusal::FullDisk) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") != 0) {
            std::_Exit(kChildSetupFailed);
        }
    }
    if (c.oldFile) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(old.data()),
                  static_cast<std::streamsize>(old.size()));
    }
    if (c.refusal == Refusal::FullDisk) {
        // Every block the tmpfs has left goes to a filler file.
        std::FILE* filler = std::fopen((folder / "FILLER").c_str(), "wb");
        const std::vector<char> block(4096, 'x');
        while (filler != nullptr && std::fwrite(block.data(), 1, block.size(), filler) > 0 &&
               std::fflush(filler) == 0) {
        }
        if (filler != nullptr) {
            std::fclose(filler);
        }
    } else {
        std::signal(SIGXFSZ, SIG_IGN); // as the program's start-up does
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = c.refusal == Refusal::ShortWrite ? 10 : 0;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    soundConfig = SoundConfig{3, 5, 0x240, 7, 6, 22050, 9};
    const std::uint16_t code = soundWriteConfigFile(path.c_str());
    std::vector<std::string> expected;
    if (c.refusal == Refusal::FullDisk) {
        expected.push_back("FILLER");
    }
    if (c.oldFile) {
        expected.push_back("VORTELIX.CFG");
    }
    std::sort(expected.begin(), expected.end());
    std::ifstream in(path, std::ios::binary);
    const Bytes now(std::istreambuf_iterator<char>(in), {});
    if (!folderHoldsOnly(folder, expected) || (c.oldFile && now != old)) {
        std::_Exit(kChildWrongFolder);
    }
    std::_Exit(code);
}

// A write the disk refuses leaves the folder as it was: no empty or partial file that every
// later start would stop at, and nothing else beside it.
TEST_F(ConfigFileTest, AWriteTheDiskRefusesLeavesTheOldState) {
    int folder = 0;
    for (const WriteFailureCase& c : kWriteFailures) {
        SCOPED_TRACE(c.name);
        const fs::path caseFolder = dir / std::to_string(++folder);
        EXPECT_EXIT(writeRefused(caseFolder, c), ::testing::ExitedWithCode(c.code), "");
    }
}

// The new file takes the old one's place whole: its bytes, the old file's mode.
TEST_F(ConfigFileTest, ASavedFileReplacesTheOldOneWithItsMode) {
    writeFile(Bytes(3, 0xAA));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    soundConfig = SoundConfig{3, 5, 0x240, 7, 6, 22050, 9};
    ASSERT_EQ(soundWriteConfigFile(path.c_str()), kErrOk);
    EXPECT_EQ(readFile(), kMarkerFile);
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(folderHoldsOnly(dir, {"VORTELIX.CFG"}));
}

// A FIFO under the name never blocks the program (nobody writes to it): it is refused at once as
// a file that cannot be opened, for loading and for saving, and stays a FIFO.
enum class FifoUse { Exists, Load, Save };

// Exits with the flag of soundFileExists, or the code of a load or a save.
void useFifo(const std::string& path, FifoUse use) {
    alarm(5); // SIGALRM ends a child that waits on the FIFO
    std::int16_t exists = -1;
    switch (use) {
    case FifoUse::Exists:
        soundFileExists(path.c_str(), &exists);
        std::_Exit(exists);
    case FifoUse::Load:
        std::_Exit(soundReadConfigFile(path.c_str()));
    case FifoUse::Save:
        std::_Exit(soundWriteConfigFile(path.c_str()));
    }
}

TEST_F(ConfigFileTest, AFifoIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // It counts as there, so that loading reports it before the setup asks anything.
    EXPECT_EXIT(useFifo(path, FifoUse::Exists), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(useFifo(path, FifoUse::Load), ::testing::ExitedWithCode(kErrFileOpen), "");
    EXPECT_EXIT(useFifo(path, FifoUse::Save), ::testing::ExitedWithCode(kErrFileOpen), "");
    EXPECT_EXIT(soundLoadConfig(path.c_str()), ::testing::ExitedWithCode(1),
                "MIDAS Error: Unable to open file\n");
    EXPECT_TRUE(fs::is_fifo(path));
}

} // namespace
