// The real host's output on a PulseAudio of the test's own (a null sink): a volume step writes
// what the stream holds unplayed again, and the sink plays what was written in the place of what
// it replaced; the stream leaves the sink a long latency and queues no more than a step rewrites.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/audio/audio_output.h"
#include "pc/host_hooks.h"
#include "pc/little_endian.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The routine's frames: the frame's count, then 0x1111; the remix's are all 0x2222. A frame
// written again stands in for the routine's, so the count skips exactly the frames it replaced.
constexpr std::uint16_t kPlayedMark = 0x1111;
constexpr std::uint8_t kRemixByte = 0x22;
constexpr std::uint16_t kRemixMark = 0x2222;
constexpr std::uint16_t kCountModulo = 0x1000; // below both marks
constexpr AudioFormat kFormat{44100, 2, 16};
// The mixer keeps the last third of a second it gave, for a volume step to write again.
constexpr std::uint32_t kMixerKeepsDivisor = 3;
// The sink's latency the stream settles at, at least: the server's sink wakes for each.
constexpr long kSinkLatencyAtLeastUs = 50'000;

std::atomic<int> fills{0};
std::uint32_t framesPlayed = 0;
void playedRoutine(std::uint8_t* buffer, std::size_t bytes) {
    for (std::size_t at = 0; at + 4 <= bytes; at += 4) {
        writeLe16(buffer + at, static_cast<std::uint16_t>(framesPlayed++ % kCountModulo));
        writeLe16(buffer + at + 2, kPlayedMark);
    }
    ++fills;
}

std::size_t remixAsked = 0;
int remixCalls = 0;
std::size_t remixAgain(std::uint8_t* buffer, std::size_t bytes) {
    ++remixCalls;
    remixAsked = bytes;
    std::fill(buffer, buffer + bytes, kRemixByte);
    return bytes;
}

std::vector<std::uint8_t> replacedBytes;
int replacedCalls = 0;
void keepReplaced(const std::uint8_t* bytes, std::size_t count) {
    ++replacedCalls;
    replacedBytes.assign(bytes, bytes + count);
}
void ignoreTaken(const std::uint8_t*, std::size_t) {}
void ignoreDiscarded() {}

bool waitForFillsAbove(int count) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (fills.load() <= count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The child's run: exits 0 when every check holds, else the number of the first that failed.
void remixOnTheServer() {
    unsetenv("SDL_AUDIODRIVER");
    audioSetTap({ignoreTaken, ignoreDiscarded, keepReplaced});
    if (!hostAudioOpen(kFormat, playedRoutine) || audioOutputDevice() != 0 ||
        !waitForFillsAbove(2)) {
        std::exit(2); // not on the server's stream
    }
    // The sink's monitor, from before the step until half a second after it.
    FILE* monitor = popen("timeout 20 parec -d null.monitor --raw --format=s16le --rate=44100"
                          " --channels=2 --latency-msec=5 2>/dev/null",
                          "r");
    std::vector<std::uint8_t> heard;
    std::atomic<std::size_t> heardBytes{0};
    std::atomic<bool> enough{false};
    std::thread reader([&] {
        std::uint8_t chunk[4096];
        std::size_t got = 0;
        while (!enough.load() && (got = std::fread(chunk, 1, sizeof chunk, monitor)) > 0) {
            heard.insert(heard.end(), chunk, chunk + got);
            heardBytes.store(heard.size());
        }
    });
    const auto heardAtLeast = [&](std::size_t bytes) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (heardBytes.load() < bytes && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return heardBytes.load() >= bytes;
    };
    const bool recording = heardAtLeast(kFormat.rateHz / 10 * kFormat.frameBytes());
    hostAudioRemixAhead(remixAgain);
    audioService();
    const bool recorded =
        recording && heardAtLeast(heardBytes.load() + kFormat.rateHz / 2 * kFormat.frameBytes());
    enough.store(true);
    reader.join();
    pclose(monitor); // parec ends at its next write
    if (!recorded) {
        std::exit(7); // the monitor gave nothing to check
    }

    const std::size_t frameBytes = kFormat.frameBytes();
    if (remixCalls != 1 || remixAsked == 0 || remixAsked % frameBytes != 0 ||
        remixAsked > std::size_t{audioOutputAheadFrames()} * frameBytes) {
        std::exit(3); // not asked once, for whole frames of what the stream holds at most
    }
    if (replacedCalls != 1 || replacedBytes != std::vector<std::uint8_t>(remixAsked, kRemixByte)) {
        std::exit(4); // the tap did not get what was written again
    }
    // The frames heard: the routine's, the ones written again in a run, the routine's again.
    std::size_t runStart = 0;
    std::size_t runFrames = 0;
    const std::size_t heardFrames = heard.size() / frameBytes;
    const auto mark = [&](std::size_t frame) { return readLe16(heard.data() + frame * 4 + 2); };
    const auto count = [&](std::size_t frame) { return readLe16(heard.data() + frame * 4); };
    while (runStart < heardFrames && mark(runStart) != kRemixMark) {
        ++runStart;
    }
    while (runStart + runFrames < heardFrames && mark(runStart + runFrames) == kRemixMark) {
        ++runFrames;
    }
    const std::size_t after = runStart + runFrames;
    if (runFrames == 0 || runStart == 0 || after >= heardFrames ||
        mark(runStart - 1) != kPlayedMark || mark(after) != kPlayedMark) {
        std::exit(5); // what was written again not heard between the routine's sound
    }
    const std::size_t skipped =
        (std::size_t{count(after)} + kCountModulo - count(runStart - 1)) % kCountModulo;
    if (skipped != (runFrames + 1) % kCountModulo) {
        std::exit(8); // heard besides the routine's frames, not in their place
    }

    // A step whose pass also drops the queue, and one after the close: nothing mixed again.
    hostAudioRemixAhead(remixAgain);
    hostAudioDiscardAhead();
    audioService();
    hostAudioClose();
    hostAudioRemixAhead(remixAgain);
    audioService();
    if (remixCalls != 1) {
        std::exit(6);
    }
    std::exit(0);
}

// The first number after `key` in what the command prints, or -1.
long numberAfter(const char* command, const char* key) {
    FILE* output = popen(command, "r");
    long number = -1;
    char line[512];
    while (output != nullptr && std::fgets(line, sizeof line, output) != nullptr) {
        if (const char* at = std::strstr(line, key)) {
            number = std::strtol(at + std::strlen(key), nullptr, 10);
        }
    }
    if (output != nullptr) {
        pclose(output);
    }
    return number;
}

// The child's run: the sink the stream plays on runs at a long latency, so it wakes seldom, and
// the server queues no more of the stream than the mixer keeps to write again at a volume step.
// Exits 0 when both hold.
void settledOnTheServer() {
    unsetenv("SDL_AUDIODRIVER");
    if (!hostAudioOpen(kFormat, playedRoutine) || audioOutputDevice() != 0 ||
        !waitForFillsAbove(2)) {
        std::exit(2); // not on the server's stream
    }
    // "Latency: 1591 usec, configured 55000 usec": what the sink's one stream asked for.
    const long sinkUs = numberAfter("pactl list sinks 2>/dev/null", "configured ");
    // "Buffer Latency: 275000 usec": what the server holds of the stream now, up to its length.
    long mostQueuedUs = -1;
    for (int look = 0; look < 10; ++look) {
        mostQueuedUs = std::max(
            mostQueuedUs, numberAfter("pactl list sink-inputs 2>/dev/null", "Buffer Latency: "));
        std::this_thread::sleep_for(20ms);
    }
    hostAudioClose();
    if (sinkUs < 0 || mostQueuedUs < 0) {
        std::exit(3); // the server did not say
    }
    if (sinkUs < kSinkLatencyAtLeastUs) {
        std::exit(4);
    }
    std::exit(mostQueuedUs <= 1'000'000 / kMixerKeepsDivisor ? 0 : 5);
}

class PulseRemix : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v pulseaudio >/dev/null && command -v parec >/dev/null") != 0) {
            GTEST_SKIP() << "pulseaudio and parec (pulseaudio-utils) are needed";
        }
        char folder[] = "/tmp/vortelix-remix-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        home_ = folder;
        const fs::path runtime = home_ / "runtime";
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + (runtime / "pulse" / "native").string()).c_str(), 1);
        server_ = fork();
        if (server_ == 0) {
            std::freopen("/dev/null", "w", stderr);
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "-L",
                   "module-native-protocol-unix", "-L", "module-null-sink", nullptr);
            _exit(127);
        }
        ASSERT_GT(server_, 0);
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            up = std::system("pactl info >/dev/null 2>&1") == 0;
            if (!up) {
                std::this_thread::sleep_for(50ms);
            }
        }
        ASSERT_TRUE(up) << "pulseaudio did not start";
    }
    void TearDown() override {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        if (!home_.empty()) {
            fs::remove_all(home_);
        }
    }

  private:
    pid_t server_ = -1;
    fs::path home_;
};

TEST_F(PulseRemix, AStepWritesWhatTheStreamHoldsAgainAndTheSinkPlaysItInItsPlace) {
    EXPECT_EXIT(remixOnTheServer(), ::testing::ExitedWithCode(0), "");
}

TEST_F(PulseRemix, TheSinkWakesSeldomAndAVolumeStepReachesAllTheServerQueues) {
    EXPECT_EXIT(settledOnTheServer(), ::testing::ExitedWithCode(0), "");
}

} // namespace
