// What the real host reports as mixed and not yet heard, sampled while its output plays: the
// readouts lag the mixer by this much so they show what the speaker plays. Run it beside a
// sound server's own figure for the stream (bench/readout_offset.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "pc/host_hooks.h"

namespace {

void silence(std::uint8_t* buffer, std::size_t bytes) {
    std::memset(buffer, 0, bytes);
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const AudioFormat format{44100, 2, 16};
    if (!hostAudioOpen(format, silence)) {
        std::fprintf(stderr, "no audio output\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // past the start
    std::vector<double> ms;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        ms.push_back(hostAudioLatencyFrames() * 1000.0 / format.rateHz);
        std::this_thread::sleep_for(std::chrono::microseconds(3100));
    }
    hostAudioClose();
    if (ms.empty()) {
        std::fprintf(stderr, "no samples in %d seconds\n", seconds);
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) {
        sum += v;
    }
    std::printf(
        "reported latency over %zu samples: mean %.1f ms, min %.1f, median %.1f, max %.1f\n",
        ms.size(), sum / ms.size(), ms.front(), ms[ms.size() / 2], ms.back());
    return 0;
}
