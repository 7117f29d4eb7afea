// The real host's output on a PulseAudio of the test's own (a null sink): a volume step writes
// what the stream holds unplayed again, and the sink plays what was written in its place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

constexpr std::uint8_t kPlayedByte = 0x11; // the routine's samples: 0x1111
constexpr std::uint8_t kRemixByte = 0x22;  // the remix's: 0x2222
constexpr AudioFormat kFormat{44100, 2, 16};

std::atomic<int> fills{0};
void playedRoutine(std::uint8_t* buffer, std::size_t bytes) {
    std::fill(buffer, buffer + bytes, kPlayedByte);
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
    // The sink's monitor, from before the step until well after the stream was played through.
    FILE* monitor = popen("timeout 1.5 parec -d null.monitor --raw --format=s16le --rate=44100"
                          " --channels=2 --latency-msec=5 2>/dev/null",
                          "r");
    std::vector<std::uint8_t> heard;
    std::atomic<std::size_t> heardBytes{0};
    std::thread reader([&] {
        std::uint8_t chunk[4096];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, monitor)) > 0;) {
            heard.insert(heard.end(), chunk, chunk + got);
            heardBytes.store(heard.size());
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (heardBytes.load() < 4410 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    hostAudioRemixAhead(remixAgain);
    audioService();
    reader.join();
    pclose(monitor);

    const std::size_t frameBytes = kFormat.frameBytes();
    if (remixCalls != 1 || remixAsked == 0 || remixAsked % frameBytes != 0 ||
        remixAsked > std::size_t{audioOutputAheadFrames()} * frameBytes) {
        std::exit(3); // not asked once, for whole frames of what the stream holds at most
    }
    if (replacedCalls != 1 || replacedBytes != std::vector<std::uint8_t>(remixAsked, kRemixByte)) {
        std::exit(4); // the tap did not get what was written again
    }
    int remixed = 0;
    int playedAfter = 0;
    for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
        const std::uint16_t sample = readLe16(heard.data() + i);
        remixed += sample == 0x2222 ? 1 : 0;
        playedAfter += remixed > 0 && sample == 0x1111 ? 1 : 0;
    }
    if (remixed == 0 || playedAfter == 0) {
        std::exit(5); // the sink never played what was written again, or not the routine's after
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

TEST_F(PulseRemix, AStepWritesWhatTheStreamHoldsAgainAndTheSinkPlaysIt) {
    EXPECT_EXIT(remixOnTheServer(), ::testing::ExitedWithCode(0), "");
}

} // namespace
