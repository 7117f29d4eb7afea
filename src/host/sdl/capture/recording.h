#pragma once
// Recording the window's run, as the headless runner's --video does: every tick a frame, the
// sound the output played beside it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/shared/spsc_ring.h"

bool recordingActive();
// What the window's title adds for the recording: why the last one ended before its key, or why
// the key could not start one; empty when neither.
const std::string& recordingNotice();
// Starts a recording in the capture folder, or finishes the one going on.
void recordingToggle();
// Right after each tick the host raises: the screen and the tick's share of the sound.
void recordingFrame();
// Finishes the recording going on, if any (the run ends).
void recordingStop();
// The output dropped what it had been given ahead: what the recording kept of it, not yet put
// with a tick, goes too, and the sound given next belongs to the next tick.
void recordingOutputDiscarded();
// From the audio thread: bytes just given to the output, in its format.
void recordingTakeSound(const std::uint8_t* bytes, std::size_t count);
// The audio tap's replaced: the output was given bytes in place of as many it had last.
void recordingSoundReplaced(const std::uint8_t* bytes, std::size_t count);

// The frames of sound one tick takes (displayFrameShare), as the headless host mixes them.
std::size_t recordingTickFrames(std::uint64_t tick, std::uint32_t rateHz);
// The sound frames to drop from a backlog of backlogFrames before a tick takes tickFrames: the
// output's clock and the display's drift apart, so what runs past limitFrames goes.
std::size_t recordingFramesToDrop(std::size_t backlogFrames, std::size_t tickFrames,
                                  std::size_t limitFrames);

// The sound the audio thread plays, on its way to the recording's ticks: the audio thread pushes
// into a ring made once, with no lock and no allocation. Once a push does not fit it pushes
// nothing more and counts what it drops, so all it dropped is newer than what the ring holds,
// until the main flow has drained both.
class RecordingSound {
  public:
    // A ring of ringBytes for sample frames of frameBytes; silence is the format's zero byte.
    RecordingSound(std::size_t ringBytes, std::size_t frameBytes, std::uint8_t silence)
        : ring_(ringBytes), frameBytes_(frameBytes), silence_(silence) {}

    // Audio thread: whole sample frames just played.
    void take(const std::uint8_t* bytes, std::size_t count);
    // Main flow: what was taken since the last drain onto backlog, then what the audio thread
    // dropped as silence, no more than keepFrames of it (the ticks drop the rest anyway).
    void drain(std::vector<std::uint8_t>& backlog, std::size_t keepFrames);
    // Main flow, with the audio thread held off: nothing waits any more.
    void discard();

  private:
    SpscRing<std::uint8_t> ring_;
    std::atomic<std::size_t> droppedBytes_{0};
    std::size_t frameBytes_;
    std::uint8_t silence_;
};
