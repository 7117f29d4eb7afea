#include "host/sdl/capture/recording.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/capture/screen_image.h"
#include "host/capture/video_output.h"
#include "host/capture/video_plugin.h"
#include "host/sdl/audio/audio_output.h"
#include "host/shared/capture_folder.h"
#include "pc/timer.h"

namespace {

// Beyond what the output is given ahead at once, about a tenth of a second of sound may wait;
// more, and the sound runs ahead of the pictures.
constexpr std::uint32_t kBacklogDivisor = 10;
// While no tick comes (text mode) the output plays on; no more than this waits.
constexpr std::size_t kMaxBacklogBytes = 1u << 20;

struct Recording {
    std::unique_ptr<VideoOutput> writer;
    std::string file;
    std::optional<AudioFormat> sound;
    std::size_t frameBytes = 0;
    std::uint64_t ticks = 0;
    std::vector<std::uint8_t> tickSound;
};

std::unique_ptr<Recording> recording;
std::atomic<bool> taking{false}; // the audio thread keeps what it plays
std::mutex soundMutex;
std::vector<std::uint8_t> soundBacklog; // guarded by soundMutex
bool exitRoutineSet = false;
// What the title adds after a recording key that could not be done; the next press clears it.
std::string notice;

void stopTaking() {
    taking.store(false);
    const std::lock_guard lock(soundMutex);
    soundBacklog.clear();
}

void failed() {
    std::fprintf(stderr, "vortelix: %s\n", recording->writer->error().c_str());
    stopTaking();
    const std::string file = recording->file;
    recording.reset(); // the writer removes what it wrote
    releaseCaptureFile(file);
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
    }
    if (!recording->writer->open(recording->file, 1) ||
        !recording->writer->startTracks(recording->sound)) {
        failed();
        return;
    }
    if (!exitRoutineSet) {
        exitRoutineSet = true;
        std::atexit(recordingStop); // a run that ends while recording keeps its file
        audioSetTap({recordingTakeSound, recordingOutputDiscarded, recordingSoundReplaced});
    }
    {
        const std::lock_guard lock(soundMutex);
        soundBacklog.clear();
    }
    taking.store(recording->sound.has_value());
}

// The tick's sound from what the output played, silence where it has not played enough.
void takeTickSound(Recording& r) {
    const AudioFormat& format = *r.sound;
    const std::size_t frames = recordingTickFrames(r.ticks, format.rateHz);
    r.tickSound.assign(frames * r.frameBytes, format.bitsPerSample == 8 ? 0x80 : 0x00);
    const std::lock_guard lock(soundMutex);
    const std::size_t drop =
        recordingFramesToDrop(soundBacklog.size() / r.frameBytes, frames,
                              audioOutputAheadFrames() + format.rateHz / kBacklogDivisor);
    soundBacklog.erase(soundBacklog.begin(),
                       soundBacklog.begin() + static_cast<std::ptrdiff_t>(drop * r.frameBytes));
    const std::size_t bytes = std::min(soundBacklog.size(), r.tickSound.size());
    std::copy(soundBacklog.begin(), soundBacklog.begin() + static_cast<std::ptrdiff_t>(bytes),
              r.tickSound.begin());
    soundBacklog.erase(soundBacklog.begin(),
                       soundBacklog.begin() + static_cast<std::ptrdiff_t>(bytes));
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
    recording.reset();
}

void recordingOutputDiscarded() {
    const std::lock_guard lock(soundMutex);
    soundBacklog.clear();
}

void recordingSoundReplaced(const std::uint8_t* bytes, std::size_t count) {
    const std::lock_guard lock(soundMutex);
    // What is still waiting of the bytes replaced; the rest is in the file already.
    const std::size_t waiting = std::min(count, soundBacklog.size());
    std::copy(bytes + (count - waiting), bytes + count,
              soundBacklog.end() - static_cast<std::ptrdiff_t>(waiting));
}

void recordingTakeSound(const std::uint8_t* bytes, std::size_t count) {
    if (!taking.load()) {
        return;
    }
    const std::lock_guard lock(soundMutex);
    if (soundBacklog.size() + count > kMaxBacklogBytes) {
        soundBacklog.clear();
    }
    soundBacklog.insert(soundBacklog.end(), bytes, bytes + count);
}
