#include "host/sdl/audio/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "host/shared/monotonic_clock.h"

namespace {

// A long stream, asked for a third at a time: fewer wake-ups of this thread and the server, whose
// sink then runs at a sixth of it. A song key drops what is queued and a volume step writes it
// again, so neither waits for the length; what the server queues (the stream less the sink's
// part) stays within the third of a second the mixer keeps for that. Measured in
// bench/history.md.
constexpr pa_usec_t kStreamUs = 330'000;
constexpr pa_usec_t kRequestUs = kStreamUs / 3;
// How old the server's account of the stream may grow; libpulse runs the stream's clock on from
// the last one. Asked for after every write, as libpulse does by itself, it costs the audio
// thread a second wake-up per request.
constexpr std::int64_t kTimingAgeNs = 1'000'000'000;

class PulseSink final : public AudioSink {
  public:
    ~PulseSink() override;
    bool open(const AudioFormat& format, AudioFill fill);

    void pause(bool paused) override;
    bool lost() const override { return stream_ != nullptr && lost_.load(); }
    std::uint8_t silence() const override { return silence_; }
    void discardQueued(void (*alongside)()) override;
    void remixQueued(AudioRemix remix, AudioReplaced replaced) override;
    std::uint32_t aheadFrames() const override { return aheadFrames_; }
    std::uint32_t latencyFrames() const override;
    void lockFill() override;
    void unlockFill() override;

  private:
    static void contextChanged(pa_context* c, void* sink);
    static void streamChanged(pa_stream* s, void* sink);
    static void streamWants(pa_stream* s, std::size_t bytes, void* sink);
    void askForTiming();
    // Waits, with the main loop locked, until ready says yes or no.
    template <typename Ready> bool waitFor(Ready ready);
    void close();

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    AudioFill filler_ = nullptr;
    std::size_t requestBytes_ = 0; // the server's minimum request
    std::uint32_t rateHz_ = 0;
    std::size_t frameBytes_ = 1;
    std::uint32_t aheadFrames_ = 0;
    // The program's sound written since the stream last broke off (opened, flushed, given
    // silence): what a remix may write again. Under the main loop's lock.
    std::size_t unbrokenBytes_ = 0;
    std::uint8_t silence_ = 0;
    std::atomic<bool> lost_{false};
    bool corked_ = false;
    // How deep the kit holds the main loop (its lock is recursive, and the fill runs inside it).
    int fillHeld_ = 0;
    // The server's latency after the last write, and when it was read (steady clock, ns).
    std::atomic<std::int64_t> latencyUs_{0};
    std::atomic<std::int64_t> latencyReadNs_{0};
    std::int64_t timingAskedNs_ = 0; // under the main loop's lock
};

void PulseSink::contextChanged(pa_context* c, void* sink) {
    PulseSink& self = *static_cast<PulseSink*>(sink);
    const pa_context_state_t state = pa_context_get_state(c);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        self.lost_.store(true);
    }
    pa_threaded_mainloop_signal(self.mainloop_, 0);
}

void PulseSink::streamChanged(pa_stream* s, void* sink) {
    PulseSink& self = *static_cast<PulseSink*>(sink);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        self.lost_.store(true);
    }
    pa_threaded_mainloop_signal(self.mainloop_, 0);
}

// The server's account of where the stream plays; the caller holds the main loop.
void PulseSink::askForTiming() {
    if (pa_operation* asked = pa_stream_update_timing_info(stream_, nullptr, nullptr)) {
        pa_operation_unref(asked);
        timingAskedNs_ = steadyNs();
    }
}

// The server's thread, once it has room for a buffer. A request is often a little more than
// the request size, and goes in one write (each write wakes the server, which takes the CPU from
// this thread at once); the whole stream after a flush goes a request at a time, so the first
// of it reaches the server soonest.
void PulseSink::streamWants(pa_stream* s, std::size_t bytes, void* sink) {
    PulseSink& self = *static_cast<PulseSink*>(sink);
    while (bytes > 0) {
        std::size_t piece =
            self.requestBytes_ > 0 && bytes >= 2 * self.requestBytes_ ? self.requestBytes_ : bytes;
        void* data = nullptr;
        if (pa_stream_begin_write(s, &data, &piece) != 0 || data == nullptr || piece == 0) {
            return;
        }
        const bool sound = self.filler_(static_cast<std::uint8_t*>(data), piece);
        self.unbrokenBytes_ = sound ? self.unbrokenBytes_ + piece : 0;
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
        self.latencyUs_.store(negative != 0 ? 0 : static_cast<std::int64_t>(usec));
        self.latencyReadNs_.store(now);
    }
    if (!known || now - self.timingAskedNs_ >= kTimingAgeNs) {
        self.askForTiming();
    }
}

template <typename Ready> bool PulseSink::waitFor(Ready ready) {
    for (;;) {
        const int answer = ready();
        if (answer != 0) {
            return answer > 0;
        }
        pa_threaded_mainloop_wait(mainloop_);
    }
}

bool PulseSink::open(const AudioFormat& format, AudioFill fill) {
    mainloop_ = pa_threaded_mainloop_new();
    if (mainloop_ == nullptr) {
        return false;
    }
    filler_ = fill;
    rateHz_ = format.rateHz;
    frameBytes_ = format.frameBytes();
    silence_ = format.bitsPerSample == 8 ? 0x80 : 0;

    pa_threaded_mainloop_lock(mainloop_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "Vortelix");
    bool ready = false;
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, contextChanged, this);
        // Never starts a server: with none running, SDL's outputs are the choice.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0 &&
            pa_threaded_mainloop_start(mainloop_) == 0) {
            ready = waitFor([this] {
                const pa_context_state_t state = pa_context_get_state(context_);
                return state == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
            });
        }
    }
    pa_sample_spec sampleFormat{};
    pa_buffer_attr asked{};
    if (ready) {
        sampleFormat.format = format.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
        sampleFormat.rate = format.rateHz;
        sampleFormat.channels = static_cast<std::uint8_t>(format.channels);
        stream_ = pa_stream_new(context_, "Music", &sampleFormat, nullptr);
        ready = stream_ != nullptr;
    }
    if (ready) {
        asked.maxlength = static_cast<std::uint32_t>(-1);
        asked.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kStreamUs, &sampleFormat));
        asked.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRequestUs, &sampleFormat));
        asked.prebuf = asked.minreq;
        asked.fragsize = static_cast<std::uint32_t>(-1);
        requestBytes_ = asked.minreq; // the server asks for the first fill as the stream starts
        pa_stream_set_state_callback(stream_, streamChanged, this);
        pa_stream_set_write_callback(stream_, streamWants, this);
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING);
        ready =
            pa_stream_connect_playback(stream_, nullptr, &asked, flags, nullptr, nullptr) == 0 &&
            waitFor([this] {
                const pa_stream_state_t state = pa_stream_get_state(stream_);
                return state == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(state) ? 0 : -1;
            });
    }
    if (ready) {
        // As the server settled them; what was asked for where it does not say.
        const pa_buffer_attr* settled = pa_stream_get_buffer_attr(stream_);
        const pa_buffer_attr attr = settled != nullptr ? *settled : asked;
        requestBytes_ = attr.minreq;
        aheadFrames_ =
            static_cast<std::uint32_t>((attr.tlength + attr.minreq) / pa_frame_size(&sampleFormat));
    }
    pa_threaded_mainloop_unlock(mainloop_);
    return ready;
}

PulseSink::~PulseSink() {
    close();
}

void PulseSink::close() {
    if (mainloop_ == nullptr) {
        return;
    }
    if (fillHeld_ > 0) { // the loop's thread ends, so nothing of it may stay held
        fillHeld_ = 0;
        pa_threaded_mainloop_unlock(mainloop_);
    }
    pa_threaded_mainloop_lock(mainloop_);
    if (stream_ != nullptr) {
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_unlock(mainloop_);
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
    mainloop_ = nullptr;
}

void PulseSink::pause(bool cork) {
    if (stream_ == nullptr || cork == corked_) {
        return;
    }
    pa_threaded_mainloop_lock(mainloop_);
    if (!cork) {
        // What was queued before the stop belongs to the routine let go: gone, not heard.
        if (pa_operation* flushed = pa_stream_flush(stream_, nullptr, nullptr)) {
            pa_operation_unref(flushed);
        }
        unbrokenBytes_ = 0;
    }
    if (pa_operation* done = pa_stream_cork(stream_, cork ? 1 : 0, nullptr, nullptr)) {
        pa_operation_unref(done);
    }
    if (!cork) {
        askForTiming();
    }
    pa_threaded_mainloop_unlock(mainloop_);
    corked_ = cork;
}

// The stream holds more than SDL's device, so a song key is heard at once only if the rest goes.
void PulseSink::discardQueued(void (*alongside)()) {
    lockFill(); // no fill of the new music comes in between the two
    alongside();
    if (stream_ != nullptr && !corked_) {
        pa_threaded_mainloop_lock(mainloop_);
        // The server drops what it holds, takes back from the sink what it can and asks for a
        // whole stream's length again, which the fill mixes from the music as it now is.
        if (pa_operation* flushed = pa_stream_flush(stream_, nullptr, nullptr)) {
            pa_operation_unref(flushed);
        }
        unbrokenBytes_ = 0;
        latencyReadNs_.store(0); // unknown until the server's next account
        askForTiming();
        pa_threaded_mainloop_unlock(mainloop_);
    }
    unlockFill();
}

// The server keeps what it was given until the sink plays it, and takes a write over it in its
// place, rewinding the sink over what it had taken of it and not played; so what is queued is
// written again, ending where the stream's end is. Over what has played already, a write is
// kept as history and not heard.
void PulseSink::remixQueued(AudioRemix remix, AudioReplaced replaced) {
    if (stream_ == nullptr || corked_) {
        return;
    }
    lockFill();
    std::size_t bytes = std::min(std::size_t{aheadFrames_} * frameBytes_, unbrokenBytes_);
    // The read index is the server's last account and only grows, so this is never less than
    // what is queued.
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (timing != nullptr && timing->write_index_corrupt == 0 && timing->read_index_corrupt == 0 &&
        timing->write_index >= timing->read_index) {
        bytes = std::min(bytes, static_cast<std::size_t>(timing->write_index - timing->read_index));
    }
    void* data = nullptr;
    std::size_t room = bytes - bytes % frameBytes_;
    if (room > 0 && pa_stream_begin_write(stream_, &data, &room) == 0 && data != nullptr) {
        auto* samples = static_cast<std::uint8_t*>(data);
        const std::size_t given = remix(samples, room - room % frameBytes_);
        if (given == 0) {
            pa_stream_cancel_write(stream_);
        } else {
            // The buffer belongs to the stream once written, so the tap reads it first.
            replaced(samples, given);
            pa_stream_write(stream_, data, given, nullptr, -static_cast<std::int64_t>(given),
                            PA_SEEK_RELATIVE);
        }
    }
    unlockFill();
}

void PulseSink::lockFill() {
    if (mainloop_ != nullptr && fillHeld_++ == 0) {
        pa_threaded_mainloop_lock(mainloop_);
    }
}

void PulseSink::unlockFill() {
    if (fillHeld_ > 0 && --fillHeld_ == 0) {
        pa_threaded_mainloop_unlock(mainloop_);
    }
}

std::uint32_t PulseSink::latencyFrames() const {
    if (stream_ == nullptr || corked_ || latencyReadNs_.load() == 0) {
        return 0;
    }
    const double since = static_cast<double>(steadyNs() - latencyReadNs_.load()) / 1e9;
    const double unheard = static_cast<double>(latencyUs_.load()) / 1e6 - std::max(since, 0.0);
    return unheard <= 0 ? 0u : static_cast<std::uint32_t>(unheard * static_cast<double>(rateHz_));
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

std::unique_ptr<AudioSink> pulseSinkOpen(const AudioFormat& format, AudioFill fill) {
    auto sink = std::make_unique<PulseSink>();
    if (!sink->open(format, fill)) {
        return nullptr;
    }
    return sink;
}
