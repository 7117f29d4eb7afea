/*
 * Tests a sound kit's module player, from the checks on a MOD image's bytes up to loading,
 * playing, moving through and freeing modules. Images are built in memory, whole or damaged, then
 * either checked directly or written to a temporary file and loaded with moduleLoad. A refused
 * file ends the process there, so those cases run as death tests in a child, while moduleFromImage
 * hands back an error code. One module at a time is the playing one, and the status, position and
 * panning calls answer for it, with kErrNoChannels when there is none.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "pc/heap.h"
#include "sound/errors.h"
#include "sound/kit.h"
#include "sound/mod_format.h"
#include "sound/now_playing.h"
#include "sound/player_load.h"
#include "support/mod_writer.h"

namespace {

// A channel count of 0 stands for a signature that has to be refused.
struct SignatureCase {
    const char* signature;
    int channels;
};

// Near misses sit beside the accepted forms: case and the last character count ("m.k.", "M.K "), a
// leading digit of 0 with no other digit is refused ("0CHN", "00CH"), and so is a letter where a
// digit belongs ("1ACH").
TEST(ModSignature, ThirtyOneInstrumentSignaturesOnly) {
    const SignatureCase cases[] = {
        {"M.K.", 4}, {"M!K!", 4},  {"FLT4", 4},  {"OCTA", 8},     {"6CHN", 6}, {"1CHN", 1},
        {"9CHN", 9}, {"10CH", 10}, {"32CH", 32}, {"TDZ1", 1},     {"TDZ3", 3}, {"M.K ", 0},
        {"m.k.", 0}, {"FLT8", 0},  {"0CHN", 0},  {"00CH", 0},     {"ACHN", 0}, {"1ACH", 0},
        {"TDZ0", 0}, {"TDZA", 0},  {"CHN6", 0},  {"\0\0\0\0", 0}, {"OKTA", 0},
    };
    for (const SignatureCase& c : cases) {
        EXPECT_EQ(modSignatureChannels(reinterpret_cast<const std::uint8_t*>(c.signature)),
                  c.channels)
            << c.signature;
    }
}

struct ImageCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ModImageCheck check;
};

TEST(ModImage, HeaderAndPatternsMustBeThere) {
    // Three positions but only patterns 0 and 1, so the amount of pattern data needed follows from
    // the highest order entry and not from the song length.
    const ModLayout twoPatterns{.orders = {0, 1, 0}};
    std::vector<std::uint8_t> unplayedPattern = buildMod();
    // The default layout has a song length of 1, so only entry 0 is in the song. Were entry 5
    // counted, its 90 would call for 91 patterns and the image would come out as Truncated.
    unplayedPattern[kModOrdersOffset + 5] = 90; // past the song length: not counted
    std::vector<std::uint8_t> longSong = buildMod();
    // The order table has 128 entries, so 129 is the first length that cannot be right.
    longSong[kModSongLengthOffset] = 129;
    // With no sample data the image ends at its last pattern byte, so dropping one byte cuts the
    // pattern. With samples present the same cut would fall in them, and that still counts as
    // Valid.
    std::vector<std::uint8_t> lastByteMissing = buildMod({.sampleBytes = 0}); // no sample data
    lastByteMissing.pop_back();
    const ImageCase cases[] = {
        {"valid", buildMod(twoPatterns), ModImageCheck::Valid},
        {"8 channels", buildMod({.channels = 8, .orders = {0, 2}}), ModImageCheck::Valid},
        {"samples cut", damagedMod(ModDamage::CutInSamples, twoPatterns), ModImageCheck::Valid},
        {"entry past the song", unplayedPattern, ModImageCheck::Valid},
        {"bad signature", damagedMod(ModDamage::BadSignature), ModImageCheck::NotModule},
        {"cut in header", damagedMod(ModDamage::CutInHeader), ModImageCheck::NotModule},
        {"no orders", damagedMod(ModDamage::NoOrders), ModImageCheck::NotModule},
        {"129 orders", longSong, ModImageCheck::NotModule},
        {"empty", {}, ModImageCheck::NotModule},
        {"cut in patterns", damagedMod(ModDamage::CutInPatterns, twoPatterns),
         ModImageCheck::Truncated},
        {"last pattern byte missing", lastByteMissing, ModImageCheck::Truncated},
    };
    for (const ImageCase& c : cases) {
        // For the empty case the size is 0 and data() may be null, so the check has to go by the
        // size before it reads any byte.
        EXPECT_EQ(modCheckImage(c.bytes.data(), c.bytes.size()), c.check) << c.what;
    }
}

class PlayerTest : public KitTest {
  protected:
    // The caller gets the handle and has to free it with moduleFree. Each call writes under the
    // one name player.mod, so tests that look at the file name write their own files and call
    // moduleLoad themselves.
    ModuleHandle load(const ModLayout& layout = {}) {
        return moduleLoad(writeTemp("player.mod", buildMod(layout)).c_str(), &modPlayer, nullptr);
    }
};

TEST_F(PlayerTest, LoadGivesSongLengthAndChannels) {
    const struct {
        ModLayout layout;
        std::uint16_t songLength;
        std::uint16_t channels;
    } cases[] = {
        {{}, 1, 4},
        {{.orders = {0, 1, 2, 1, 0}}, 5, 4},
        {{.channels = 6, .orders = {0, 0}}, 2, 6},
        {{.channels = 8, .signature = "OCTA"}, 1, 8},
        {{.channels = 10}, 1, 10},
        {{.signature = "FLT4"}, 1, 4},
        {{.signature = "M!K!"}, 1, 4},
        {{.orders = std::vector<std::uint8_t>(128, 0)}, 128, 4},
    };
    for (const auto& c : cases) {
        // Both numbers vary independently: five orders over three patterns give a length of 5, and
        // a signature such as OCTA sets the spelling while the layout's channels set the count.
        ModuleHandle module = load(c.layout);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->songLength, c.songLength);
        // The song length can be read from the loaded module, but the channel count comes from the
        // player's status, which is refused until something plays.
        ASSERT_EQ(modulePlay(module, 0), kErrOk);
        PlayerInfo* info = nullptr;
        ASSERT_EQ(playerGetInfo(&info), kErrOk);
        EXPECT_EQ(info->channelCount, c.channels);
        EXPECT_EQ(info->position, 0);
        EXPECT_EQ(info->row, 0);
        EXPECT_EQ(moduleStop(module), kErrOk);
        EXPECT_EQ(moduleFree(module), kErrOk);
    }
}

// A MOD at its default speed (6 ticks a row at 125 BPM) takes 7.68 s a position.
TEST_F(PlayerTest, NowPlayingNamesTheModuleAndItsLength) {
    // Length goes by positions played and not by distinct patterns: the orders 0, 1, 2, 1, 0 give
    // 5 * 7.68 s = 38.4 s.
    const std::string one = writeTemp("ONE.MOD", buildMod({}));
    const std::string five = writeTemp("FIVE.MOD", buildMod({.orders = {0, 1, 2, 1, 0}}));
    // Other tests in the same process may have moved this counter already, so the steps below
    // compare differences from this value.
    const std::uint32_t start = nowPlayingChanges();
    EXPECT_EQ(nowPlaying().fileName, "");
    EXPECT_EQ(nowPlayingPositionUs(), 0);
    ModuleHandle first = moduleLoad(one.c_str(), &modPlayer, nullptr);
    ModuleHandle second = moduleLoad(five.c_str(), &modPlayer, nullptr);
    EXPECT_EQ(nowPlayingChanges(), start) << "a load plays nothing";
    // The steps run in table order on the same two modules, so each row's expectations depend on
    // the rows before it. Replacing the playing module counts as one change, not as a stop and a
    // play: the count goes from 1 to 2.
    enum class Step { PlayFirst, PlaySecond, StopFirst, StopSecond, FreeFirst, FreeSecond };
    const struct {
        Step step;
        std::uint32_t changes; // since the start
        std::string fileName;
        std::int64_t lengthUs;
    } cases[] = {
        {Step::PlayFirst, 1, one, 7'680'000},
        {Step::PlaySecond, 2, five, 38'400'000}, // in place of the first
        {Step::StopFirst, 2, five, 38'400'000},  // not the one playing
        {Step::PlayFirst, 3, one, 7'680'000},
        {Step::PlayFirst, 4, one, 7'680'000}, // again from its start
        {Step::StopFirst, 5, "", 0},
        {Step::StopFirst, 5, "", 0},
        {Step::PlaySecond, 6, five, 38'400'000},
        {Step::StopSecond, 7, "", 0},
        {Step::PlaySecond, 8, five, 38'400'000},
        {Step::FreeFirst, 8, five, 38'400'000},
        {Step::FreeSecond, 9, "", 0}, // freeing the playing module stops it
    };
    int index = 0;
    for (const auto& c : cases) {
        switch (c.step) {
        case Step::PlayFirst:
            ASSERT_EQ(modulePlay(first, 0), kErrOk);
            break;
        case Step::PlaySecond:
            ASSERT_EQ(modulePlay(second, 0), kErrOk);
            break;
        case Step::StopFirst:
            ASSERT_EQ(moduleStop(first), kErrOk);
            break;
        case Step::StopSecond:
            ASSERT_EQ(moduleStop(second), kErrOk);
            break;
        case Step::FreeFirst:
            ASSERT_EQ(moduleFree(first), kErrOk);
            break;
        case Step::FreeSecond:
            ASSERT_EQ(moduleFree(second), kErrOk);
            break;
        }
        const NowPlaying now = nowPlaying();
        // The count moves only when the playing module starts, is replaced or stops. Stopping the
        // first module while the second plays leaves it at 2, and stopping the first twice moves
        // it from 4 to 5 once.
        EXPECT_EQ(nowPlayingChanges() - start, c.changes) << "step " << index;
        EXPECT_EQ(now.fileName, c.fileName) << "step " << index;
        EXPECT_EQ(now.lengthUs, c.lengthUs) << "step " << index;
        EXPECT_EQ(nowPlayingPositionUs(), 0) << "step " << index << ": nothing mixed yet";
        ++index;
    }
    EXPECT_EQ(fakeHost().lockDepth, 0) << "every lock is given back";
}

TEST_F(PlayerTest, NowPlayingPositionIsWhatWasMixed) {
    ModuleHandle module = load({.orders = {0, 1}});
    ASSERT_EQ(modulePlay(module, 0), kErrOk);
    constexpr std::uint32_t kRateHz = 44100;
    // Room for the largest case in interleaved stereo: 4,410 frames of two floats, 8,820 in all.
    std::vector<float> samples(kRateHz / 10 * 2);
    const struct {
        std::size_t frames;
        // The positions add up over the cases: 4,410 frames are 100 ms, 2,205 more make 150 ms,
        // and another 4,410 make 250 ms. The first case renders no frames and must leave the
        // position at 0.
        std::int64_t positionUs; // after them, in all
    } cases[] = {{0, 0}, {kRateHz / 10, 100'000}, {kRateHz / 20, 150'000}, {kRateHz / 10, 250'000}};
    for (const auto& c : cases) {
        {
            // The test calls the renderer directly, so it takes the kit's mutex itself. The inner
            // block gives the lock back before the position is asked for.
            const std::lock_guard lock(kitMutex());
            playerRender(kRateHz, 2, samples.data(), c.frames);
        }
        // One frame at 44,100 Hz lasts about 22.7 microseconds, so the tolerance allows for
        // rounding to a frame and little more.
        EXPECT_NEAR(nowPlayingPositionUs(), c.positionUs, 25) << "after " << c.frames;
    }
    EXPECT_EQ(moduleFree(module), kErrOk);
}

TEST_F(PlayerTest, RecordsLiveOnTheProgramHeap) {
    const std::size_t before = heapLiveBlocks();
    ModuleHandle module = load();
    // The count is exact, so a buffer from reading the file that stayed on this heap after the
    // load would fail here too.
    EXPECT_EQ(heapLiveBlocks(), before + 2) << "the Module and the kit's record";
    EXPECT_EQ(heapCheck(), 1);
    ASSERT_EQ(moduleFree(module), kErrOk);
    EXPECT_EQ(heapLiveBlocks(), before);
    EXPECT_EQ(heapCheck(), 1);
}

TEST_F(PlayerTest, UnknownHandlesAreRefused) {
    ModuleHandle module = load();
    ASSERT_EQ(moduleFree(module), kErrOk);
    // The handle dangles from here on. The calls can refuse it only by comparing the pointer with
    // the modules they know, since reading through it would touch freed memory.
    EXPECT_EQ(moduleFree(module), kErrInvalidArguments) << "freed twice";
    EXPECT_EQ(modulePlay(module, 0), kErrInvalidArguments);
    EXPECT_EQ(moduleStop(module), kErrInvalidArguments);
    EXPECT_EQ(modulePlay(nullptr, 0), kErrInvalidArguments);
    // A real Module object that no load produced: a valid address is not enough to be accepted.
    Module stranger;
    EXPECT_EQ(moduleFree(&stranger), kErrInvalidArguments);
}

TEST_F(PlayerTest, NothingPlayingHasNoChannels) {
    PlayerInfo* info = nullptr;
    // Nothing has been loaded yet. The arguments would be fine during play, so the missing song is
    // the only cause of the refusal.
    EXPECT_EQ(playerGetInfo(&info), kErrNoChannels);
    EXPECT_EQ(playerSetPosition(0), kErrNoChannels);
    EXPECT_EQ(deviceSetPanning(0, 0), kErrNoChannels);
    ModuleHandle module = load();
    ASSERT_EQ(modulePlay(module, 0), kErrOk);
    ASSERT_EQ(moduleStop(module), kErrOk);
    // A module that is loaded but stopped counts the same as no module at all.
    EXPECT_EQ(playerGetInfo(&info), kErrNoChannels);
    EXPECT_EQ(moduleFree(module), kErrOk);
    EXPECT_EQ(fakeHost().lockDepth, 0) << "every lock is given back";
}

TEST_F(PlayerTest, SetPositionWrapsAtBothEnds) {
    ModuleHandle module = load({.orders = {0, 1, 2, 3, 0}});
    // The expected positions below hold for a song of exactly 5 positions.
    ASSERT_EQ(module->songLength, 5);
    ASSERT_EQ(modulePlay(module, 0), kErrOk);
    // Out-of-range requests go to the opposite end and are not taken modulo the length: 32767
    // gives 0 although 32767 % 5 is 2, and -5 gives the last position, 4, where a modulo would
    // give 0.
    const struct {
        std::int16_t asked;
        std::uint16_t position;
    } cases[] = {{0, 0}, {3, 3},   {4, 4},     {-1, 4},     {-5, 4},
                 {5, 0}, {100, 0}, {32767, 0}, {-32768, 4}, {2, 2}};
    for (const auto& c : cases) {
        ASSERT_EQ(playerSetPosition(c.asked), kErrOk);
        PlayerInfo* info = nullptr;
        ASSERT_EQ(playerGetInfo(&info), kErrOk);
        EXPECT_EQ(info->position, c.position) << "asked " << c.asked;
        EXPECT_EQ(info->row, 0) << "asked " << c.asked;
    }
    EXPECT_EQ(moduleFree(module), kErrOk);
}

// What the output mixed ahead goes when a song starts or jumps, and only then: a volume step or
// panning applies to what follows, and a stopped song's last buffer still plays out.
TEST_F(PlayerTest, CourseChangesDiscardWhatWasMixedAhead) {
    ModuleHandle module = load({.orders = {0, 1, 2}});
    ModuleHandle other = load();
    const struct {
        const char* what;
        // Wraps each kit call in one type so that the table can hold them. The lambdas run later,
        // in the loop, and those that need a handle refer to the two locals above.
        std::function<std::uint16_t()> call;
        int discards;
    } cases[] = {
        {"play", [&] { return modulePlay(module, 0); }, 1},
        {"volume", [] { return deviceSetMasterVolume(32); }, 0},
        {"panning", [] { return deviceSetPanning(1, -64); }, 0},
        {"info",
         [] {
             PlayerInfo* info = nullptr;
             return playerGetInfo(&info);
         },
         0},
        {"jump", [] { return playerSetPosition(2); }, 1},
        {"stop another", [&] { return moduleStop(other); }, 0},
        {"stop", [&] { return moduleStop(module); }, 0},
        {"stop again", [&] { return moduleStop(module); }, 0},
        {"jump with nothing playing", [] { return playerSetPosition(1); }, 0},
        {"play again", [&] { return modulePlay(module, 0); }, 1},
        {"free while playing", [&] { return moduleFree(module); }, 0},
        {"free another", [&] { return moduleFree(other); }, 0},
    };
    // Order matters, as each call acts on the state the earlier ones left: "stop again" and the
    // second jump need the stop before them, and "free while playing" needs the replay.
    for (const auto& c : cases) {
        const int before = fakeHost().discardsAhead;
        // The returned code is left unchecked because some rows are refused, such as the jump with
        // nothing playing. Only the number of discards counts here.
        c.call();
        EXPECT_EQ(fakeHost().discardsAhead - before, c.discards) << c.what;
    }
}

TEST_F(PlayerTest, ArgumentsOutOfRangeAreRefused) {
    // Six channels are numbered 0 to 5, so 6 is the first one refused. Panning runs from -64 to 64
    // and the master volume goes up to 64, with both ends accepted.
    ModuleHandle module = load({.channels = 6});
    ASSERT_EQ(modulePlay(module, 0), kErrOk);
    EXPECT_EQ(deviceSetPanning(5, 64), kErrOk);
    EXPECT_EQ(deviceSetPanning(0, -64), kErrOk);
    EXPECT_EQ(deviceSetPanning(6, 0), kErrInvalidChannel);
    EXPECT_EQ(deviceSetPanning(0xFFFF, 0), kErrInvalidChannel);
    EXPECT_EQ(deviceSetPanning(0, 65), kErrInvalidArguments);
    EXPECT_EQ(deviceSetPanning(0, -65), kErrInvalidArguments);
    EXPECT_EQ(deviceSetMasterVolume(64), kErrOk);
    EXPECT_EQ(deviceSetMasterVolume(65), kErrInvalidArguments);
    EXPECT_EQ(moduleFree(module), kErrOk);
}

TEST_F(PlayerTest, EveryCallIsTraced) {
    const std::string path = writeTemp("NEWS.MOD", buildMod({.orders = {0, 1}}));
    ModuleHandle module = moduleLoad(path.c_str(), &modPlayer, nullptr);
    modulePlay(module, 0);
    deviceSetPanning(3, 0);
    deviceSetPanning(1, -64);
    deviceSetMasterVolume(0);
    deviceSetMasterVolume(64);
    playerSetPosition(-1);
    // The song has two positions, so this request wraps to 0, but the trace has to show the 7 that
    // was asked for. The same goes for the -1 above.
    playerSetPosition(7);
    moduleStop(module);
    moduleFree(module);
    const std::vector<std::string> expected = {
        "moduleLoad " + path,
        "modulePlay",
        "deviceSetPanning 3 0",
        "deviceSetPanning 1 -64",
        "deviceSetMasterVolume 0",
        "deviceSetMasterVolume 64",
        "playerSetPosition -1",
        "playerSetPosition 7",
        "moduleStop",
        "moduleFree",
    };
    // The whole list is compared, so a missing, extra or reordered event fails the test.
    EXPECT_EQ(takeTraceEvents(), expected);
}

TEST_F(PlayerTest, ImagesThatLoadLeaveNothingBehindWhenRefused) {
    // Taken before either image is tried, so the comparison at the end covers the refused image
    // and the wide one together.
    const std::size_t before = heapLiveBlocks();
    const std::vector<std::uint8_t> bad = damagedMod(ModDamage::CutInPatterns);
    ModuleHandle module = nullptr;
    EXPECT_EQ(moduleFromImage(bad.data(), bad.size(), &module), kErrUnexpectedEof);
    // A signature libopenmpt's MOD loader refuses with everything else in place.
    std::vector<std::uint8_t> tooWide = buildMod({.signature = "99CH"});
    // Holds one full pattern of 99 channels, 64 * 99 * 4 = 25,344 bytes after the header, so a
    // refusal cannot come from missing pattern data.
    tooWide.resize(kModHeaderBytes + 64 * 99 * 4, 0);
    const std::uint16_t code = moduleFromImage(tooWide.data(), tooWide.size(), &module);
    // Either outcome is accepted. A module that does load has to be freed here, or the heap count
    // below would be off.
    if (code == kErrOk) {
        EXPECT_EQ(moduleFree(module), kErrOk);
    } else {
        EXPECT_EQ(code, kErrInvalidModule);
    }
    EXPECT_EQ(heapLiveBlocks(), before);
}

// Each failure ends the process with the kit's message and status 1.
struct LoadFailure {
    const char* what;
    std::vector<std::uint8_t> bytes; // written as the file, unless special says otherwise
    const char* message;
};

using ModuleLoadDeathTest = PlayerTest;

// googletest runs suites whose names end in DeathTest ahead of the others, which is why these
// tests use an alias of the fixture instead of its own name.
TEST_F(ModuleLoadDeathTest, DamagedModulesEndWithTheirMessage) {
    const LoadFailure cases[] = {
        {"not a MOD", damagedMod(ModDamage::BadSignature), "Invalid module file"},
        {"cut before the signature", damagedMod(ModDamage::CutInHeader), "Invalid module file"},
        {"song length 0", damagedMod(ModDamage::NoOrders), "Invalid module file"},
        {"empty file", {}, "Invalid module file"},
        {"cut in the patterns", damagedMod(ModDamage::CutInPatterns), "Unexpected end of file"},
    };
    for (const LoadFailure& c : cases) {
        const std::string path = writeTemp("damaged.mod", c.bytes);
        // The load runs in a child process, so its exit leaves this loop going. The pattern is
        // anchored at both ends: standard error must hold this one line and nothing else.
        EXPECT_EXIT(moduleLoad(path.c_str(), &modPlayer, nullptr), ::testing::ExitedWithCode(1),
                    std::string("^MIDAS Error: ") + c.message + "\n$")
            << c.what;
    }
}

TEST_F(ModuleLoadDeathTest, FilesThatCannotBeReadEndWithTheirMessage) {
    const std::string missing = tempPath("no_such.mod");
    // A file left under this name by an earlier run would be opened, and the case would no longer
    // test a missing one.
    std::remove(missing.c_str());
    EXPECT_EXIT(moduleLoad(missing.c_str(), &modPlayer, nullptr), ::testing::ExitedWithCode(1),
                "^MIDAS Error: File does not exist\n$");

    // A directory opens but cannot be read, whoever runs the test.
    const std::string directory = tempPath("directory.mod");
    ::mkdir(directory.c_str(), 0755);
    EXPECT_EXIT(moduleLoad(directory.c_str(), &modPlayer, nullptr), ::testing::ExitedWithCode(1),
                "^MIDAS Error: Unable to read file\n$");
}

// A FIFO where a module should be never blocks the load (nobody writes to it): it is refused
// as a file that cannot be opened.
void loadWithin5Seconds(const std::string& path) {
    // Runs inside the death test's child, so the alarm never reaches the test program itself. An
    // end by SIGALRM is not an exit with code 1, so a load that hangs shows up as a failure
    // instead of stalling the run.
    alarm(5); // SIGALRM ends a load that waits on the FIFO
    moduleLoad(path.c_str(), &modPlayer, nullptr);
}

TEST_F(ModuleLoadDeathTest, AFifoIsRefusedWithoutWaiting) {
    const std::string fifo = tempPath("fifo.mod");
    // mkfifo fails when the path already exists, so a leftover from an interrupted run has to go
    // first.
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(loadWithin5Seconds(fifo), ::testing::ExitedWithCode(1),
                "^MIDAS Error: Unable to open file\n$");
    std::remove(fifo.c_str());
}

TEST_F(ModuleLoadDeathTest, AFileWithoutReadPermission) {
    const std::string path = writeTemp("locked.mod", buildMod());
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Permission bits do not hold back a privileged user such as root, for whom the load would
    // succeed and the expected message would never come.
    if (::access(path.c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this user reads files without read permission";
    }
    EXPECT_EXIT(moduleLoad(path.c_str(), &modPlayer, nullptr), ::testing::ExitedWithCode(1),
                "^MIDAS Error: Access denied\n$");
}

TEST_F(ModuleLoadDeathTest, OnlyTheKitsPlayerLoads) {
    const std::string path = writeTemp("valid.mod", buildMod());
    // The file is valid and the player is a real object, so being a different object from
    // modPlayer is all that is left to refuse. The second case turns this round: the right player
    // with a null path.
    ModulePlayer other{"other"};
    EXPECT_EXIT(moduleLoad(path.c_str(), &other, nullptr), ::testing::ExitedWithCode(1),
                "^MIDAS Error: Invalid function arguments\n$");
    EXPECT_EXIT(moduleLoad(nullptr, &modPlayer, nullptr), ::testing::ExitedWithCode(1),
                "^MIDAS Error: Invalid function arguments\n$");
}

// Carries the image check's verdict on cut samples through the whole load: pattern data must be
// complete, but sample data may end early.
TEST_F(PlayerTest, SampleDataCutShortStillLoads) {
    const std::string path = writeTemp("short.mod", damagedMod(ModDamage::CutInSamples));
    ModuleHandle module = moduleLoad(path.c_str(), &modPlayer, nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(moduleFree(module), kErrOk);
}

} // namespace
