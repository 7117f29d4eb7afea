// What a window recording holds: the writer's job for the window, fed a changing 640x480 frame
// and a tick of 44,100 Hz stereo sound 60 times a second, as the window's ticks come. Prints the
// resident memory and the threads before it starts, while it runs and after it stops.
//   bench_recording_memory FILE [SECONDS]
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/capture/video_writer.h"

namespace {

struct Usage {
    long rssKb = 0, threads = 0;
};

Usage usageNow() {
    Usage usage;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, "VmRSS:", 6) == 0) {
                usage.rssKb = std::atol(line + 6);
            } else if (std::strncmp(line, "Threads:", 8) == 0) {
                usage.threads = std::atol(line + 8);
            }
        }
        std::fclose(status);
    }
    return usage;
}

void print(const char* when, const Usage& usage) {
    std::printf("%-16s %8.1f MB resident %3ld threads\n", when, usage.rssKb / 1024.0,
                usage.threads);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [SECONDS]\n", argv[0]);
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    std::vector<std::uint8_t> pixels(kCapturePixels), palette(768), sound(735 * 4);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i * 7);
    }
    const Usage before = usageNow();
    print("before", before);
    Usage most = before;
    {
        VideoWriter writer;
        if (!writer.open(argv[1], 1, VideoJob::Recording) || !writer.startTracks(AudioFormat{})) {
            std::fprintf(stderr, "%s\n", writer.error().c_str());
            return 1;
        }
        const auto tick = std::chrono::nanoseconds(1'000'000'000LL * 1001 / 60000);
        auto next = std::chrono::steady_clock::now();
        const int frames = seconds * 60;
        for (int n = 0; n < frames; ++n) {
            // A moving picture of bands and a sweep: what a scrolling screen codes like.
            for (int y = 0; y < kCaptureHeight; ++y) {
                for (int x = 0; x < kCaptureWidth; ++x) {
                    pixels[static_cast<std::size_t>(y) * kCaptureWidth + x] =
                        static_cast<std::uint8_t>((x + n) / 16 + (y * y + n * 3) / 512);
                }
            }
            for (std::size_t i = 0; i < sound.size(); ++i) {
                sound[i] = static_cast<std::uint8_t>(i * n);
            }
            if (!writer.addFrame(pixels.data(), palette.data(), sound.data(), 735)) {
                std::fprintf(stderr, "%s\n", writer.error().c_str());
                return 1;
            }
            const Usage now = usageNow();
            most.threads = std::max(most.threads, now.threads);
            most.rssKb = std::max(most.rssKb, now.rssKb);
            next += tick;
            std::this_thread::sleep_until(next);
        }
        if (!writer.finish()) {
            std::fprintf(stderr, "%s\n", writer.error().c_str());
            return 1;
        }
    }
    print("while recording", most);
    malloc_trim(0);
    print("after it stops", usageNow());
    std::printf("%-16s %8.1f MB file, %d s\n", "", std::filesystem::file_size(argv[1]) / 1e6,
                seconds);
    return 0;
}
