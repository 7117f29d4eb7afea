#include "host/sdl/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "host/shared/monotonic_clock.h"

namespace {

// From the mix to the speaker about 186 ms in all (the server keeps about a quarter of it for
// the sink), asked for 62 ms at a time. A song key does not wait for it: the kit drops what is
// queued when a song starts. What the length costs is the lag of a volume step, and what it buys
// is the wake-ups: at a quarter of it the program's audio thread costs 50% more and the server
// twice as much. A third of it a request wakes the audio thread 16 times a second, not 22 as a
// quarter did, for 15% less of its cost. With the request half the total or more, the server
// leaves the sink next to nothing and wakes every few hundred microseconds.
constexpr pa_usec_t kStreamUs = 185'760;
constexpr pa_usec_t kRequestUs = kStreamUs / 3;
// How old the server's account of the stream may grow; libpulse runs the stream's clock on from
// the last one. Asked for after every write, as libpulse does by itself, it costs the audio
// thread a second wake-up per request.
constexpr std::int64_t kTimingAgeNs = 1'000'000'000;

pa_threaded_mainloop* mainloop = nullptr;
pa_context* context = nullptr;
pa_stream* stream = nullptr;
AudioFill filler = nullptr;
std::size_t requestBytes = 0; // the server's minimum request
std::uint32_t rateHz = 0;
std::uint32_t aheadFrames = 0;
std::atomic<bool> lost{false};
bool corked = false;
// The main loop held for the kit (its lock is recursive, and the fill runs inside it).
pa_threaded_mainloop* heldLoop = nullptr;
// The server's latency after the last write, and when it was read (steady clock, ns).
std::atomic<std::int64_t> latencyUs{0};
std::atomic<std::int64_t> latencyReadNs{0};
std::int64_t timingAskedNs = 0; // under the main loop's lock

void contextChanged(pa_context* c, void* /*userdata*/) {
    const pa_context_state_t state = pa_context_get_state(c);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        lost.store(true);
    }
    pa_threaded_mainloop_signal(mainloop, 0);
}

void streamChanged(pa_stream* s, void* /*userdata*/) {
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        lost.store(true);
    }
    pa_threaded_mainloop_signal(mainloop, 0);
}

// The server's account of where the stream plays; the caller holds the main loop.
void askForTiming(pa_stream* s) {
    if (pa_operation* asked = pa_stream_update_timing_info(s, nullptr, nullptr)) {
        pa_operation_unref(asked);
        timingAskedNs = steadyNs();
    }
}

// The server's thread, once it has room for a buffer. A request is often a little more than
// the request size, and goes in one write (each write wakes the server, which takes the CPU from
// this thread at once); the whole stream after a flush goes a request at a time, so the first
// of it reaches the server soonest.
void streamWants(pa_stream* s, std::size_t bytes, void* /*userdata*/) {
    while (bytes > 0) {
        std::size_t piece = requestBytes > 0 && bytes >= 2 * requestBytes ? requestBytes : bytes;
        void* data = nullptr;
        if (pa_stream_begin_write(s, &data, &piece) != 0 || data == nullptr || piece == 0) {
            return;
        }
        filler(static_cast<std::uint8_t*>(data), piece);
        if (pa_stream_write(s, data, piece, nullptr, 0, PA_SEEK_RELATIVE) != 0) {
            return;
        }
        bytes -= piece;
    }
    pa_usec_t usec = 0;
    int negative = 0;
    const std::int64_t now = steadyNs();
    const bool known = pa_stream_get_latency(s, &usec, &negative) == 0;
    if (known) {
        latencyUs.store(negative != 0 ? 0 : std::int64_t(usec));
        latencyReadNs.store(now);
    }
    if (!known || now - timingAskedNs >= kTimingAgeNs) {
        askForTiming(s);
    }
}

// Waits, with the main loop locked, until ready says yes or no.
template <typename Ready> bool waitFor(Ready ready) {
    for (;;) {
        const int answer = ready();
        if (answer != 0) {
            return answer > 0;
        }
        pa_threaded_mainloop_wait(mainloop);
    }
}

} // namespace

bool pulseWanted() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver == nullptr || *driver == '\0') {
        return true;
    }
    const std::string_view name(driver);
    return name == "pulseaudio" || name == "pulse";
}

bool pulseOpen(const AudioFormat& format, AudioFill fill) {
    pulseClose();
    mainloop = pa_threaded_mainloop_new();
    if (mainloop == nullptr) {
        return false;
    }
    filler = fill;
    rateHz = format.rateHz;
    lost.store(false);
    corked = false;
    latencyUs.store(0);
    latencyReadNs.store(0);

    pa_threaded_mainloop_lock(mainloop);
    context = pa_context_new(pa_threaded_mainloop_get_api(mainloop), "Vortelix");
    bool ready = false;
    if (context != nullptr) {
        pa_context_set_state_callback(context, contextChanged, nullptr);
        // Never starts a server: with none running, SDL's outputs are the choice.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0 &&
            pa_threaded_mainloop_start(mainloop) == 0) {
            ready = waitFor([] {
                const pa_context_state_t state = pa_context_get_state(context);
                return state == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
            });
        }
    }
    pa_sample_spec sampleFormat{};
    pa_buffer_attr asked{};
    if (ready) {
        sampleFormat.format = format.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
        sampleFormat.rate = format.rateHz;
        sampleFormat.channels = std::uint8_t(format.channels);
        stream = pa_stream_new(context, "Music", &sampleFormat, nullptr);
        ready = stream != nullptr;
    }
    if (ready) {
        asked.maxlength = std::uint32_t(-1);
        asked.tlength = std::uint32_t(pa_usec_to_bytes(kStreamUs, &sampleFormat));
        asked.minreq = std::uint32_t(pa_usec_to_bytes(kRequestUs, &sampleFormat));
        asked.prebuf = asked.minreq;
        asked.fragsize = std::uint32_t(-1);
        requestBytes = asked.minreq; // the server asks for the first fill as the stream starts
        pa_stream_set_state_callback(stream, streamChanged, nullptr);
        pa_stream_set_write_callback(stream, streamWants, nullptr);
        const auto flags =
            pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING);
        ready = pa_stream_connect_playback(stream, nullptr, &asked, flags, nullptr, nullptr) == 0 &&
                waitFor([] {
                    const pa_stream_state_t state = pa_stream_get_state(stream);
                    return state == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(state) ? 0 : -1;
                });
    }
    if (ready) {
        // As the server settled them; what was asked for where it does not say.
        const pa_buffer_attr* settled = pa_stream_get_buffer_attr(stream);
        const pa_buffer_attr attr = settled != nullptr ? *settled : asked;
        requestBytes = attr.minreq;
        aheadFrames = std::uint32_t((attr.tlength + attr.minreq) / pa_frame_size(&sampleFormat));
    }
    pa_threaded_mainloop_unlock(mainloop);
    if (!ready) {
        pulseClose();
    }
    return ready;
}

void pulseClose() {
    if (mainloop == nullptr) {
        return;
    }
    pulseUnlockFill(); // the loop's thread ends, so nothing of it may stay held
    pa_threaded_mainloop_lock(mainloop);
    if (stream != nullptr) {
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
    if (context != nullptr) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    pa_threaded_mainloop_unlock(mainloop);
    pa_threaded_mainloop_stop(mainloop);
    pa_threaded_mainloop_free(mainloop);
    mainloop = nullptr;
    lost.store(false);
    corked = false;
}

bool pulseIsOpen() {
    return stream != nullptr;
}

bool pulseLost() {
    return stream != nullptr && lost.load();
}

void pulseCork(bool cork) {
    if (stream == nullptr || cork == corked) {
        return;
    }
    pa_threaded_mainloop_lock(mainloop);
    if (!cork) {
        // What was queued before the stop belongs to the routine let go: gone, not heard.
        if (pa_operation* flushed = pa_stream_flush(stream, nullptr, nullptr)) {
            pa_operation_unref(flushed);
        }
    }
    if (pa_operation* done = pa_stream_cork(stream, cork ? 1 : 0, nullptr, nullptr)) {
        pa_operation_unref(done);
    }
    if (!cork) {
        askForTiming(stream);
    }
    pa_threaded_mainloop_unlock(mainloop);
    corked = cork;
}

void pulseDiscardQueued() {
    if (stream == nullptr || corked) {
        return;
    }
    pa_threaded_mainloop_lock(mainloop);
    // The server drops what it holds, takes back from the sink what it can and asks for a whole
    // stream's length again, which the fill mixes from the music as it now is.
    if (pa_operation* flushed = pa_stream_flush(stream, nullptr, nullptr)) {
        pa_operation_unref(flushed);
    }
    latencyReadNs.store(0); // unknown until the server's next account
    askForTiming(stream);
    pa_threaded_mainloop_unlock(mainloop);
}

std::uint32_t pulseAheadFrames() {
    return aheadFrames;
}

bool pulseCorked() {
    return corked;
}

void pulseLockFill() {
    if (mainloop != nullptr && heldLoop == nullptr) {
        pa_threaded_mainloop_lock(mainloop);
        heldLoop = mainloop;
    }
}

void pulseUnlockFill() {
    if (heldLoop != nullptr) {
        pa_threaded_mainloop_unlock(heldLoop);
        heldLoop = nullptr;
    }
}

std::uint32_t pulseLatencyFrames() {
    if (stream == nullptr || corked || latencyReadNs.load() == 0) {
        return 0;
    }
    const double since = double(steadyNs() - latencyReadNs.load()) / 1e9;
    const double unheard = double(latencyUs.load()) / 1e6 - std::max(since, 0.0);
    return unheard <= 0 ? 0u : std::uint32_t(unheard * double(rateHz));
}
