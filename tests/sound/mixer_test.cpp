#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "kit_fixture.h"
#include "pc/little_endian.h"
#include "sound/errors.h"
#include "sound/kit.h"
#include "support/mod_writer.h"

namespace {

struct ConvertCase {
    float sample;
    std::uint16_t volume;
    std::int16_t expected16;
    std::uint8_t expected8;
};

// The sample is scaled by volume / 64 and by 32767, rounded and limited: 1.0 at volume 1 is
// 511.98, so 512, while 2.0 stops at 32767 and -3.0 at -32768. The 8-bit value is the top byte
// after adding 32768: 512 gives 33280, and 33280 / 256 is 130. Not-a-number becomes silence.
TEST(MixerConvert, VolumeScalesThenFormatConverts) {
    const ConvertCase cases[] = {
        {0.0f, 64, 0, 128},      {1.0f, 64, 32767, 255},      {-1.0f, 64, -32767, 0},
        {1.0f, 32, 16384, 192},  {-1.0f, 32, -16384, 64},     {0.5f, 64, 16384, 192},
        {1.0f, 0, 0, 128},       {-0.25f, 64, -8192, 96},     {2.0f, 64, 32767, 255},
        {-3.0f, 64, -32768, 0},  {1.0f, 1, 512, 130},         {0.001f, 64, 33, 128},
        {-0.001f, 64, -33, 127}, {std::nanf(""), 64, 0, 128},
    };
    for (const ConvertCase& c : cases) {
        // The filler is a value that no row expects, so a byte left unwritten shows up as a
        // failure.
        std::uint8_t out16[2] = {0xAA, 0xAA};
        mixerConvert(&c.sample, 1, c.volume, 16, out16);
        const auto value16 = static_cast<std::int16_t>(readLe16(out16));
        EXPECT_EQ(value16, c.expected16) << c.sample << " at " << c.volume;
        std::uint8_t out8 = 0xAA;
        mixerConvert(&c.sample, 1, c.volume, 8, &out8);
        EXPECT_EQ(out8, c.expected8) << c.sample << " at " << c.volume;
    }
}

// The index counts samples, not bytes or frames. In stereo, frame n has its left sample at 2n and
// its right one at 2n + 1.
std::int16_t sample16(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    return static_cast<std::int16_t>(readLe16(bytes.data() + 2 * index));
}

class MixerTest : public KitTest {
  protected:
    // Starts the device (the Sound Blaster unless named) in outputMode and plays a fresh copy of
    // the module.
    ModuleHandle start(std::uint16_t outputMode, const ModLayout& layout = {},
                       std::int16_t device = kDeviceSoundBlaster) {
        // The configuration has to be complete before soundInit, which reads it to open the
        // output. The caller gets the playing module and must free it.
        soundConfig.deviceNumber = device;
        soundConfig.outputMode = outputMode;
        soundConfig.mixingRate = 22050;
        soundInit();
        // With no open output fakeHostPull returns an empty vector, and loops over its bytes would
        // pass without checking anything.
        EXPECT_TRUE(fakeHost().audioOpen);
        ModuleHandle module =
            moduleLoad(writeTemp("mixer.mod", buildMod(layout)).c_str(), &modPlayer, nullptr);
        EXPECT_EQ(modulePlay(module, 0), kErrOk);
        return module;
    }

    // The first bytes of a fresh run of the module at this volume (16-bit stereo). One channel
    // plays, so nothing clips at full volume.
    std::vector<std::uint8_t> render(std::uint16_t volume, std::size_t bytes) {
        ModuleHandle module = start(10, {.noteChannels = 1});
        EXPECT_EQ(deviceSetMasterVolume(volume), kErrOk);
        std::vector<std::uint8_t> out = fakeHostPull(bytes);
        moduleFree(module);
        // Closing lets the next render start from nothing, so sample i of one run lines up with
        // sample i of another.
        soundClose();
        return out;
    }
};

TEST_F(MixerTest, OutputFollowsTheMasterVolume) {
    constexpr std::size_t kBytes = 4096;
    const std::vector<std::uint8_t> full = render(64, kBytes);
    const std::vector<std::uint8_t> half = render(32, kBytes);
    const std::vector<std::uint8_t> none = render(0, kBytes);
    ASSERT_EQ(full.size(), kBytes);
    int loud = 0;
    for (std::size_t i = 0; i < kBytes / 2; ++i) {
        const int f = sample16(full, i);
        // f / 2 drops the fraction while the mixer rounds, so they may differ by one: a full
        // sample of 32767 gives 16383 here and 16384 at half volume.
        EXPECT_LE(std::abs(sample16(half, i) - f / 2), 1) << "sample " << i;
        EXPECT_EQ(sample16(none, i), 0) << "sample " << i;
        // Silence would satisfy both checks above, so loud samples are counted to prove that there
        // was something to scale.
        loud += std::abs(f) > 1000 ? 1 : 0;
    }
    EXPECT_GT(loud, 100) << "the square wave is heard";
}

TEST_F(MixerTest, EachDeviceResamplesAsItsMixerDoes) {
    // One channel of a looped square wave, pitched off the output rate: taking the nearest
    // sample point keeps it square (two levels a side once the note's ramp is over);
    // interpolating puts levels between them at every edge.
    struct Case {
        std::int16_t device;
        bool square;
    };
    for (const Case c :
         {Case{kDeviceSoundBlaster, true}, Case{kDeviceProAudioSpectrum, true},
          Case{kDeviceWindowsSoundSystem, true}, Case{kDeviceGravisUltraSound, false}}) {
        SCOPED_TRACE(c.device);
        resetKit();
        ModuleHandle module = start(10, {.noteChannels = 1}, c.device); // 16-bit stereo
        // At 22050 Hz these 4096 bytes are 1024 stereo frames of 16 bits, about 46 ms.
        fakeHostPull(4096);                                             // past the ramp
        const std::vector<std::uint8_t> out = fakeHostPull(8192);
        // A set keeps each level once, so its size is the number of different sample values on the
        // left side.
        std::set<std::int16_t> left;
        for (std::size_t frame = 0; frame < out.size() / 4; ++frame) {
            left.insert(sample16(out, 2 * frame));
        }
        if (c.square) {
            EXPECT_EQ(left.size(), 2u);
        } else {
            EXPECT_GT(left.size(), 4u);
        }
        moduleFree(module);
        soundClose();
    }
}

TEST_F(MixerTest, VolumeIsKeptAcrossSongs) {
    // Set before the kit is started, so the volume has to survive soundInit as well as the change
    // of module.
    deviceSetMasterVolume(0);
    ModuleHandle first = start(10);
    moduleFree(first);
    ModuleHandle second =
        moduleLoad(writeTemp("second.mod", buildMod()).c_str(), &modPlayer, nullptr);
    modulePlay(second, 0);
    for (std::uint8_t byte : fakeHostPull(2048)) {
        ASSERT_EQ(byte, 0);
    }
    moduleFree(second);
}

struct FormatCase {
    std::uint16_t outputMode;
    std::uint8_t channels;
    std::uint8_t bits;
};

TEST_F(MixerTest, EveryOutputModeFillsTheWholeBuffer) {
    const FormatCase cases[] = {{5, 1, 8}, {6, 2, 8}, {9, 1, 16}, {10, 2, 16}, {0, 2, 16}};
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.outputMode);
        // Also closes the kit of the previous mode, as the loop has no soundClose of its own.
        resetKit();
        ModuleHandle module = start(c.outputMode);
        ASSERT_EQ(fakeHost().format.rateHz, 22050u);
        ASSERT_EQ(fakeHost().format.channels, c.channels);
        ASSERT_EQ(fakeHost().format.bitsPerSample, c.bits);
        deviceSetMasterVolume(64);
        // An odd byte count: the partial frame at the end is silence too.
        const std::size_t bytes = 1001;
        std::vector<std::uint8_t> out = fakeHostPull(bytes);
        ASSERT_EQ(out.size(), bytes);
        // 8-bit samples are unsigned with their middle at 0x80, 16-bit ones are signed around 0.
        const std::uint8_t silence = c.bits == 8 ? 0x80 : 0x00;
        const std::size_t frameBytes = c.channels * c.bits / 8;
        // Covers the bytes left after the last whole frame: 1001 leaves one byte with frames of 2
        // or 4 bytes, and none in 8-bit mono, where the loop does not run.
        for (std::size_t i = bytes - bytes % frameBytes; i < bytes; ++i) {
            EXPECT_EQ(out[i], silence) << "byte " << i;
        }
        int changed = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            changed += out[i] != silence ? 1 : 0;
        }
        EXPECT_GT(changed, 100) << "the module is heard";

        // Nothing playing: silence in the format's own zero, in every byte (none keeps the
        // fake host's marker).
        moduleStop(module);
        for (std::uint8_t byte : fakeHostPull(bytes)) {
            ASSERT_EQ(byte, silence);
        }
        moduleFree(module);
    }
}

// Both runs start afresh with the same module and volume. 2048 bytes at 16 bits and 1024 at 8 bits
// are 1024 samples each, so one index serves both.
TEST_F(MixerTest, EightBitIsTheTopByteOfSixteen) {
    const std::vector<std::uint8_t> wide = render(64, 2048);
    resetKit();
    ModuleHandle module = start(6, {.noteChannels = 1});
    deviceSetMasterVolume(64);
    const std::vector<std::uint8_t> narrow = fakeHostPull(1024);
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        // Adding 32768 moves the signed range to 0..65535 and the shift keeps its top byte: 0
        // becomes 128 and -1 becomes 127.
        EXPECT_EQ(narrow[i], static_cast<std::uint8_t>((sample16(wide, i) + 32768) >> 8))
            << "sample " << i;
    }
    moduleFree(module);
}

TEST_F(MixerTest, PanningMovesAChannelBetweenTheSides) {
    // Only channel 0 (left in a MOD) plays.
    const ModLayout layout{.noteChannels = 1};
    ModuleHandle module = start(10, layout);
    deviceSetMasterVolume(64);
    // Panning 0 is the middle and 64 is fully right.
    ASSERT_EQ(deviceSetPanning(0, 0), kErrOk);
    std::vector<std::uint8_t> middle = fakeHostPull(4096);
    long difference = 0;
    long level = 0;
    for (std::size_t frame = 0; frame < middle.size() / 4; ++frame) {
        difference += std::abs(sample16(middle, 2 * frame) - sample16(middle, 2 * frame + 1));
        level += std::abs(sample16(middle, 2 * frame));
    }
    // The limit below is a hundredth of the level, so the level must first be shown to be more
    // than silence.
    EXPECT_GT(level, 0);
    EXPECT_LE(difference, level / 100) << "in the middle both sides are the same";

    ASSERT_EQ(deviceSetPanning(0, 64), kErrOk);
    fakeHostPull(4096); // the player takes a new panning at its next tick, ramped
    std::vector<std::uint8_t> right = fakeHostPull(4096);
    long left = 0;
    level = 0;
    for (std::size_t frame = 0; frame < right.size() / 4; ++frame) {
        left += std::abs(sample16(right, 2 * frame));
        level += std::abs(sample16(right, 2 * frame + 1));
    }
    EXPECT_GT(level, 0);
    EXPECT_LE(left, level / 100) << "panned fully right, the left side is silent";
    moduleFree(module);
}

TEST_F(MixerTest, RendersAtTheOutputRate) {
    // Two seconds of output at any rate are 16 rows at the MOD's default 0.12 s a row.
    for (const std::uint16_t rate : {8000, 22050, 44100, 48000}) {
        resetKit();
        soundConfig.deviceNumber = kDeviceSoundBlaster;
        soundConfig.mixingRate = rate;
        soundConfig.outputMode = 9; // 16-bit mono
        soundInit();
        ModuleHandle module =
            moduleLoad(writeTemp("rate.mod", buildMod()).c_str(), &modPlayer, nullptr);
        modulePlay(module, 0);
        // Two seconds at two bytes a sample, as the output is mono: 88200 bytes at 22050 Hz. That
        // is 16.7 rows, so row 16 is playing whatever the rate.
        fakeHostPull(std::size_t{rate} * 2 * 2);
        PlayerInfo* info = nullptr;
        ASSERT_EQ(playerGetInfo(&info), kErrOk);
        EXPECT_NEAR(info->row, 16, 1) << rate << " Hz";
        moduleFree(module);
    }
}

// A volume step asks the host to mix what it holds again: the last bytes given, the same as a run
// at the new volume from the start would have given them, however far the mix has come.
TEST_F(MixerTest, ARemixGivesTheLastBytesAsTheNewVolumeMixesThem) {
    struct Case {
        std::uint16_t outputMode;
        std::size_t pulled; // bytes given before the remix, 4,000 at a time at most
        std::size_t asked;  // bytes the remix is asked for
        std::size_t given;  // bytes it gives: what was mixed, up to the third of a second kept
    };
    const Case cases[] = {
        {10, 4000, 1200, 1200},     // 16-bit stereo, within what was mixed
        {10, 4000, 6000, 4000},     // asked for more than was mixed
        {10, 120000, 40000, 29400}, // the kept mix wrapped round: its last 7,350 frames
        {9, 3000, 3000, 3000},      // 16-bit mono
        {6, 3000, 1000, 1000},      // 8-bit stereo
        {5, 30000, 9000, 7350},     // 8-bit mono, wrapped
    };
    const auto run = [this](const Case& c, std::uint16_t volume) {
        resetKit();
        ModuleHandle module = start(c.outputMode, {.noteChannels = 1});
        EXPECT_EQ(deviceSetMasterVolume(volume), kErrOk);
        std::vector<std::uint8_t> out;
        for (std::size_t done = 0; done < c.pulled;) {
            const std::size_t piece = std::min<std::size_t>(c.pulled - done, 4000);
            const std::vector<std::uint8_t> got = fakeHostPull(piece);
            out.insert(out.end(), got.begin(), got.end());
            done += piece;
        }
        return std::pair{module, out};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.outputMode << ", " << c.pulled << " bytes");
        const std::vector<std::uint8_t> half = run(c, 32).second;
        const std::vector<std::uint8_t> halfEnd(half.end() - static_cast<std::ptrdiff_t>(c.given),
                                                half.end());
        auto [module, full] = run(c, 64);
        const std::vector<std::uint8_t> fullEnd(full.end() - static_cast<std::ptrdiff_t>(c.given),
                                                full.end());
        std::vector<std::uint8_t> again(c.asked, 0xAA);
        ASSERT_EQ(mixerRemix(again.data(), c.asked), c.given);
        again.resize(c.given);
        EXPECT_EQ(again, fullEnd) << "at the volume it was mixed at";

        const int remixes = fakeHost().remixesAhead;
        ASSERT_EQ(deviceSetMasterVolume(64), kErrOk);
        EXPECT_EQ(fakeHost().remixesAhead, remixes) << "the same volume again mixes nothing";
        ASSERT_EQ(deviceSetMasterVolume(32), kErrOk);
        EXPECT_EQ(fakeHost().remixesAhead, remixes + 1);
        ASSERT_EQ(fakeHost().remix, &mixerRemix);
        again.assign(c.asked, 0xAA);
        ASSERT_EQ(fakeHost().remix(again.data(), c.asked), c.given);
        again.resize(c.given);
        EXPECT_EQ(again, halfEnd) << "at the new volume";
        EXPECT_NE(again, fullEnd);
        moduleFree(module);
        soundClose();

        // The output opened again has been given nothing yet.
        start(c.outputMode);
        EXPECT_EQ(mixerRemix(again.data(), c.asked), 0u);
    }
}

// The host's audio thread runs the mixer; every call that touches the player holds it off.
TEST_F(MixerTest, PlayerCallsHoldTheHostsAudioLock) {
    ModuleHandle module = start(10);
    PlayerInfo* info = nullptr;
    // Lambdas without captures become plain function pointers, which gives calls with different
    // arguments one signature. The order matters: moduleFree comes last because it ends the handle
    // that the others use.
    const struct {
        const char* what;
        std::uint16_t (*call)(ModuleHandle, PlayerInfo**);
    } calls[] = {
        {"modulePlay", [](ModuleHandle m, PlayerInfo**) { return modulePlay(m, 0); }},
        {"playerGetInfo", [](ModuleHandle, PlayerInfo** i) { return playerGetInfo(i); }},
        {"playerSetPosition", [](ModuleHandle, PlayerInfo**) { return playerSetPosition(0); }},
        {"deviceSetMasterVolume",
         [](ModuleHandle, PlayerInfo**) { return deviceSetMasterVolume(10); }},
        {"deviceSetPanning", [](ModuleHandle, PlayerInfo**) { return deviceSetPanning(1, 0); }},
        {"moduleStop", [](ModuleHandle m, PlayerInfo**) { return moduleStop(m); }},
        {"moduleFree", [](ModuleHandle m, PlayerInfo**) { return moduleFree(m); }},
    };
    for (const auto& c : calls) {
        // Starting the module has already taken the lock, so only the growth during this call
        // counts.
        const int before = fakeHost().lockCalls;
        EXPECT_EQ(c.call(module, &info), kErrOk) << c.what;
        EXPECT_GT(fakeHost().lockCalls, before) << c.what;
        // Back at 0, every lock taken has been released; one left held would keep the audio thread
        // waiting.
        EXPECT_EQ(fakeHost().lockDepth, 0) << c.what;
    }
}

} // namespace
