/*
 * Keeps the page's sound queue filled ahead of the speaker from the main flow. hostAudioOpen
 * records the format and callback in one shared state, and each audioPump then asks the callback
 * for just enough frames to reach the target and posts them. Requests to discard or remix what is
 * queued are only noted when made and carried out by the next pump, which does nothing while the
 * lock is held or no sound is open.
 */
#include "host/web/audio_output.h"

#include <algorithm>
#include <vector>

#include <emscripten.h>

#include "pc/host_hooks.h"

EM_JS(int, jsAudioOpen, (int rateHz, int channels, int bits),
      { return Module.page.audio.open(rateHz, channels, bits) ? 1 : 0; });
EM_JS(void, jsAudioClose, (), { Module.page.audio.close(); });
// HEAPU8.slice copies the bytes out of wasm memory, so the C++ buffer can be refilled as soon as
// the call returns.
EM_JS(void, jsAudioPost, (const void* bytes, int count),
      { Module.page.audio.post(HEAPU8.slice(bytes, bytes + count)); });
EM_JS(void, jsAudioReplace, (const void* bytes, int count),
      { Module.page.audio.replace(HEAPU8.slice(bytes, bytes + count)); });
EM_JS(void, jsAudioDiscard, (), { Module.page.audio.discard(); });
EM_JS(int, jsAudioQueuedFrames, (), { return Module.page.audio.queuedFrames(); });
EM_JS(int, jsAudioOutputLatencyFrames, (), { return Module.page.audio.outputLatencyFrames(); });
EM_JS(double, jsAudioPlayedFrames, (), { return Module.page.audio.playedFrames(); });
EM_JS(void, jsAudioPause, (int paused), { Module.page.audio.pause(paused != 0); });

namespace {

// What the worklet is kept given ahead of the speaker: a few frames of the display while the page
// is in view, and enough to outlast the browser's once-a-second wake-ups while it is hidden.
constexpr double kAheadVisibleSeconds = 0.1;
constexpr double kAheadHiddenSeconds = 1.5;
constexpr std::uint32_t kChunkFrames = 256; // mixed in whole chunks, not a few frames at a time

struct AudioOutput {
    bool open = false;
    AudioFormat format;
    AudioCallback callback = nullptr;
    bool discardAhead = false;
    AudioRemix remixAhead = nullptr;
    int lockDepth = 0;
    // Once set, hostAudioOpen refuses; closing or reopening does not clear it.
    bool silenced = false;
    // Scratch space shared by remixing and mixing, resized for each use.
    std::vector<std::uint8_t> buffer;
};

AudioOutput output;

void remixQueued(AudioRemix remix) {
    const std::size_t bytes =
        static_cast<std::size_t>(jsAudioQueuedFrames()) * output.format.frameBytes();
    if (bytes == 0) {
        return;
    }
    output.buffer.resize(bytes);
    // The remix may give fewer bytes than are queued; zero leaves the queue as it was.
    const std::size_t given = remix(output.buffer.data(), bytes);
    if (given > 0) {
        jsAudioReplace(output.buffer.data(), static_cast<int>(given));
    }
}

} // namespace

bool hostAudioOpen(const AudioFormat& format, AudioCallback callback) {
    // The old sound is closed first, even when the new format is then refused.
    hostAudioClose();
    const bool supported = format.rateHz > 0 && (format.channels == 1 || format.channels == 2) &&
                           (format.bitsPerSample == 8 || format.bitsPerSample == 16);
    // The page is asked last, so it never sees a format that failed the other checks.
    if (!supported || callback == nullptr || output.silenced ||
        jsAudioOpen(static_cast<int>(format.rateHz), format.channels, format.bitsPerSample) == 0) {
        return false;
    }
    output.open = true;
    output.format = format;
    output.callback = callback;
    output.discardAhead = false;
    output.remixAhead = nullptr;
    return true;
}

void hostAudioClose() {
    if (!output.open) {
        return;
    }
    jsAudioClose();
    output.open = false;
    output.callback = nullptr;
    output.remixAhead = nullptr;
}

std::uint32_t hostAudioLatencyFrames() {
    if (!output.open) {
        return 0;
    }
    return static_cast<std::uint32_t>(jsAudioQueuedFrames() + jsAudioOutputLatencyFrames());
}

void hostAudioDiscardAhead() {
    output.discardAhead = true;
}

void hostAudioRemixAhead(AudioRemix remix) {
    // A second request before the next pump takes the place of the first.
    output.remixAhead = remix;
}

// The callback runs on the main flow, in hostIdle, so the lock only keeps a pass's changes
// together.
void hostAudioLock() {
    ++output.lockDepth;
}

void hostAudioUnlock() {
    // An unlock without a lock is ignored, so the depth cannot go below zero and hold the pump
    // off.
    if (output.lockDepth > 0) {
        --output.lockDepth;
    }
}

void audioPump(bool hidden) {
    if (!output.open || output.lockDepth != 0) {
        return;
    }
    if (output.discardAhead) {
        output.discardAhead = false;
        output.remixAhead = nullptr; // what replaces the queue is mixed at the volume as it is
        jsAudioDiscard();
    }
    if (output.remixAhead != nullptr) {
        const AudioRemix remix = output.remixAhead;
        // Cleared before the call, so a request made during the remix would stay for the next
        // pump.
        output.remixAhead = nullptr;
        remixQueued(remix);
    }
    const double ahead = hidden ? kAheadHiddenSeconds : kAheadVisibleSeconds;
    const auto target = static_cast<std::int64_t>(ahead * output.format.rateHz);
    // Counted after the discard or remix, so a queue just emptied is refilled in this same pump.
    const std::int64_t queued = jsAudioQueuedFrames();
    if (queued >= target) {
        return;
    }
    // Rounds the shortfall up to whole chunks: at 44100 Hz in view the target is 4410, so with
    // 1000 queued the 3410 missing become 14 chunks, 3584 frames.
    const std::int64_t frames =
        (target - queued + kChunkFrames - 1) / kChunkFrames * std::int64_t{kChunkFrames};
    const std::size_t bytes = static_cast<std::size_t>(frames) * output.format.frameBytes();
    output.buffer.resize(bytes);
    output.callback(output.buffer.data(), bytes);
    jsAudioPost(output.buffer.data(), static_cast<int>(bytes));
}

// On false, both outputs are left untouched.
bool audioFramesPlayed(double& frames, std::uint32_t& rateHz) {
    if (!output.open) {
        return false;
    }
    const double played = jsAudioPlayedFrames();
    if (played < 0) {
        return false; // the context is not running
    }
    frames = played;
    rateHz = output.format.rateHz;
    return true;
}

void audioPause(bool paused) {
    jsAudioPause(paused ? 1 : 0);
}

void audioSilence() {
    // Set before closing so no later open succeeds; calling this again is harmless, as closing
    // returns at once when nothing is open.
    output.silenced = true;
    hostAudioClose();
}
