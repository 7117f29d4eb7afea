#include "host/sdl/capture/recording.h"

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/capture/screen_image.h"
#include "host/capture/video_output.h"
#include "host/capture/video_plugin.h"
#include "host/sdl/audio/audio_output.h"
#include "host/shared/capture_folder.h"
#include "pc/host_hooks.h"
#include "pc/timer.h"

namespace {

// Beyond what the output is given ahead at once, about a tenth of a second of sound may wait;
// more, and the sound runs ahead of the pictures.
constexpr std::uint32_t kBacklogDivisor = 10;
// The longest the main flow may go without a tick before the audio thread has to drop what it
// plays (text mode has no ticks): what is dropped counts as silence, so the sound keeps its
// place beside the pictures.
constexpr std::uint32_t kToleratedGapSeconds = 2;

struct Recording {
    std::unique_ptr<VideoOutput> writer;
    std::string file;
    std::optional<AudioFormat> sound;
    std::size_t frameBytes = 0;
    std::uint64_t ticks = 0;
    std::vector<std::uint8_t> tickSound;
    std::unique_ptr<RecordingSound> soundPath;
    std::vector<std::uint8_t> backlog; // the main flow's: drained from the ring, not yet a tick's
};

std::unique_ptr<Recording> recording;
std::atomic<RecordingSound*> taking{nullptr}; // where the audio thread puts what it plays
bool exitRoutineSet = false;
// What the title adds after a recording that ended early or a key that could not start one; the
// next press clears it.
std::string notice;

// The ring for the format: the longest gap between ticks, and what the output is given ahead.
std::size_t soundRingBytes(const AudioFormat& format, std::size_t frameBytes) {
    return (std::size_t{format.rateHz} * kToleratedGapSeconds + audioOutputAheadFrames()) *
           frameBytes;
}

// Once the audio lock is let go, no fill is in the ring: it can go.
void stopTaking() {
    hostAudioLock();
    taking.store(nullptr);
    hostAudioUnlock();
    if (recording != nullptr) {
        recording->soundPath.reset();
    }
}

// The encoders' buffers are large and go back to the system with the writer, FFmpeg's code with
// its plugin; what the allocator keeps of the freed goes too, so a run that recorded once costs
// what it did before.
void endRecording() {
    recording.reset();
    videoPluginsRelease();
    malloc_trim(0);
}

// A write failed, or the file could not be made: what was whole in it stays, under its name.
void failed() {
    stopTaking();
    recording->writer->finish();
    std::string why = recording->writer->error();
    releaseCaptureFile(recording->file); // the number goes back when nothing was kept
    std::error_code none;
    if (std::filesystem::exists(recording->file, none)) {
        why += "; the recording is kept up to there";
    }
    std::fprintf(stderr, "vortelix: %s\n", why.c_str());
    notice = why;
    endRecording();
}

void start() {
    // The writer first: without it nothing is made, not even the capture folder.
    VideoPluginError error;
    std::unique_ptr<VideoOutput> writer = videoOutputNew(error);
    if (writer == nullptr) {
        std::fprintf(stderr, "vortelix: %s\n", error.message.c_str());
        if (error.missing) {
            notice = kVideoPluginNeeded;
        }
        return;
    }
    const std::filesystem::path file = nextCaptureFileHere("mkv");
    if (file.empty()) {
        return;
    }
    recording = std::make_unique<Recording>();
    recording->writer = std::move(writer);
    recording->file = file.string();
    recording->sound = audioOutputFormat();
    if (recording->sound) {
        recording->frameBytes = recording->sound->frameBytes();
        const std::size_t ringBytes = soundRingBytes(*recording->sound, recording->frameBytes);
        recording->soundPath = std::make_unique<RecordingSound>(
            ringBytes, recording->frameBytes, recording->sound->bitsPerSample == 8 ? 0x80 : 0x00);
        // What a tick leaves, the ring's whole, and silence for what it dropped.
        recording->backlog.reserve(2 * ringBytes);
    }
    if (!recording->writer->open(recording->file, 1, VideoJob::Recording) ||
        !recording->writer->startTracks(recording->sound)) {
        failed();
        return;
    }
    if (!exitRoutineSet) {
        exitRoutineSet = true;
        std::atexit(recordingStop); // a run that ends while recording keeps its file
        audioSetTap({recordingTakeSound, recordingOutputDiscarded, recordingSoundReplaced});
    }
    taking.store(recording->soundPath.get());
}

// The tick's sound from what the output played, silence where it has not played enough.
void takeTickSound(Recording& r) {
    const AudioFormat& format = *r.sound;
    const std::size_t frames = recordingTickFrames(r.ticks, format.rateHz);
    r.tickSound.assign(frames * r.frameBytes, format.bitsPerSample == 8 ? 0x80 : 0x00);
    const std::size_t limit = audioOutputAheadFrames() + format.rateHz / kBacklogDivisor;
    r.soundPath->drain(r.backlog, frames + limit);
    std::vector<std::uint8_t>& backlog = r.backlog;
    const std::size_t drop = recordingFramesToDrop(backlog.size() / r.frameBytes, frames, limit);
    backlog.erase(backlog.begin(),
                  backlog.begin() + static_cast<std::ptrdiff_t>(drop * r.frameBytes));
    const std::size_t bytes = std::min(backlog.size(), r.tickSound.size());
    std::copy(backlog.begin(), backlog.begin() + static_cast<std::ptrdiff_t>(bytes),
              r.tickSound.begin());
    backlog.erase(backlog.begin(), backlog.begin() + static_cast<std::ptrdiff_t>(bytes));
}

} // namespace

std::size_t recordingTickFrames(std::uint64_t tick, std::uint32_t rateHz) {
    return static_cast<std::size_t>(displayFrameShare(tick, rateHz));
}

std::size_t recordingFramesToDrop(std::size_t backlogFrames, std::size_t tickFrames,
                                  std::size_t limitFrames) {
    const std::size_t keep = tickFrames + limitFrames;
    return backlogFrames > keep ? backlogFrames - keep : 0;
}

bool recordingActive() {
    return recording != nullptr;
}

const std::string& recordingNotice() {
    return notice;
}

void recordingToggle() {
    notice.clear();
    if (recording != nullptr) {
        recordingStop();
    } else {
        start();
    }
}

void recordingFrame() {
    if (recording == nullptr) {
        return;
    }
    Recording& r = *recording;
    ++r.ticks;
    if (r.sound) {
        takeTickSound(r);
    }
    const ScreenImage screen = screenImage();
    const std::size_t frames = r.frameBytes > 0 ? r.tickSound.size() / r.frameBytes : 0;
    if (!r.writer->addFrame(screen.pixels.data(), screen.palette.data(), r.tickSound.data(),
                            frames)) {
        failed();
    }
}

void recordingStop() {
    if (recording == nullptr) {
        return;
    }
    stopTaking();
    if (!recording->writer->finish()) {
        failed();
        return;
    }
    endRecording();
}

// With the fill held off by the caller: the ring and the drop count are the main flow's alone.
void recordingOutputDiscarded() {
    if (recording == nullptr || recording->soundPath == nullptr) {
        return;
    }
    recording->soundPath->discard();
    recording->backlog.clear();
}

void recordingSoundReplaced(const std::uint8_t* bytes, std::size_t count) {
    if (recording == nullptr || recording->soundPath == nullptr) {
        return;
    }
    // The replaced bytes are the newest given: out of the ring first, so they are all in the
    // backlog if they are still waiting anywhere; the rest is in the file already.
    std::vector<std::uint8_t>& backlog = recording->backlog;
    recording->soundPath->drain(backlog, count / recording->frameBytes);
    const std::size_t waiting = std::min(count, backlog.size());
    std::copy(bytes + (count - waiting), bytes + count,
              backlog.end() - static_cast<std::ptrdiff_t>(waiting));
}

void recordingTakeSound(const std::uint8_t* bytes, std::size_t count) {
    if (RecordingSound* sound = taking.load(std::memory_order_acquire); sound != nullptr) {
        sound->take(bytes, count);
    }
}

void RecordingSound::take(const std::uint8_t* bytes, std::size_t count) {
    if (droppedBytes_.load(std::memory_order_relaxed) == 0 && ring_.push(bytes, count)) {
        return;
    }
    droppedBytes_.fetch_add(count, std::memory_order_release);
}

void RecordingSound::drain(std::vector<std::uint8_t>& backlog, std::size_t keepFrames) {
    // Looked at before the ring is read: while it is above 0 the audio thread adds nothing to
    // the ring, so all of the ring comes before what was dropped.
    const bool dropping = droppedBytes_.load(std::memory_order_acquire) > 0;
    const std::size_t waiting = ring_.size();
    const std::size_t had = backlog.size();
    backlog.resize(had + waiting);
    ring_.pop(backlog.data() + had, waiting);
    if (dropping) {
        const std::size_t dropped = droppedBytes_.exchange(0, std::memory_order_acq_rel);
        backlog.resize(backlog.size() + std::min(dropped / frameBytes_, keepFrames) * frameBytes_,
                       silence_);
    }
}

void RecordingSound::discard() {
    ring_.discard(ring_.size());
    droppedBytes_.store(0);
}
