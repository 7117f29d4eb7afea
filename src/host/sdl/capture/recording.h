#pragma once
// Recording the window's run, as the headless runner's --video does: every tick a frame, the
// sound the output played beside it.
#include <cstddef>
#include <cstdint>
#include <string>

bool recordingActive();
// What the window's title says of the last recording key that could not be done; empty if none.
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
