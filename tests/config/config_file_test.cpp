// VORTELIX.CFG on disk: the 14-byte layout, short and long files, unreadable files, full disks.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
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
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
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

TEST_F(ConfigFileTest, WriteOnAFullDeviceIsDiskFull) {
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(soundWriteConfigFile("/dev/full"), kErrDiskFull);
    EXPECT_EXIT(soundSaveConfig("/dev/full"), ::testing::ExitedWithCode(1),
                "MIDAS Error: Disk full\n");
}

// Writes with files limited to 10 bytes, so the one write is cut short; exits with the code.
// (The limit would cut soundError's own message short too, so the code is what is looked at.)
void writeUnderASizeLimit(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::_Exit(soundWriteConfigFile(path.c_str()));
}

// A write cut short is a full disk, as on DOS, though the next write would fail otherwise.
TEST_F(ConfigFileTest, ShortWriteIsDiskFull) {
    EXPECT_EXIT(writeUnderASizeLimit(path), ::testing::ExitedWithCode(kErrDiskFull), "");
    EXPECT_EQ(readFile().size(), 10u);
}

} // namespace
