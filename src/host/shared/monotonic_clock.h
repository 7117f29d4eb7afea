#pragma once
// The host's one monotonic time in nanoseconds, for times kept in atomics and compared across
// threads (the audio thread's fills, the sound server's latency readings).
#include <chrono>
#include <cstdint>

inline std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
