#pragma once
// Where the sound goes: one sink, opened for a format and filled from its own audio thread.
#include <cstddef>
#include <cstdint>

#include "pc/audio.h"

// Fills one buffer of the output (the sink's audio thread); false when it gave silence rather
// than the program's sound.
using AudioFill = bool (*)(std::uint8_t* stream, std::size_t bytes);
// Takes bytes the output was given in place of as many it had been given last.
using AudioReplaced = void (*)(const std::uint8_t* bytes, std::size_t count);

// An open output; closed when let go.
class AudioSink {
  public:
    virtual ~AudioSink() = default;
    // Stops (true) or resumes the output; stopped, nothing is asked of the fill. What was queued
    // before a stop belongs to a routine let go: gone at the resume, not heard.
    virtual void pause(bool paused) = 0;
    // The output ended by its server or its connection lost; reopened by the caller.
    virtual bool lost() const = 0;
    // The byte value of silence in the output's format.
    virtual std::uint8_t silence() const = 0;
    // Drops what the output holds and has not played, calling alongside with the fill kept out;
    // nothing where the output holds too little for it to matter.
    virtual void discardQueued(void (*alongside)()) = 0;
    // Gives what the output holds and has not played once more, as remix mixes it now, with
    // the fill kept out, and tells replaced; nothing where the output holds too little for it
    // to matter.
    virtual void remixQueued(AudioRemix remix, AudioReplaced replaced) = 0;
    // The most the output is given ahead of the speaker, in sample frames.
    virtual std::uint32_t aheadFrames() const = 0;
    // Frames given to the output and not yet heard.
    virtual std::uint32_t latencyFrames() const = 0;
    // Keeps the fill out while the kit changes what it mixes; nested, each lock undone by one
    // unlock, and given up by the close.
    virtual void lockFill() = 0;
    virtual void unlockFill() = 0;
};
