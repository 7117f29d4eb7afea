#pragma once
// Which song position and row each mixed sample belongs to, so the player's status can tell what
// leaves the speaker now rather than what was mixed last.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

struct PlayedPosition {
    std::uint16_t position = 0;
    std::uint16_t row = 0;
    bool operator==(const PlayedPosition&) const = default;
};

class PositionTimeline {
  public:
    // Far more than any output's latency; older samples are forgotten.
    static constexpr std::uint64_t kKeptFrames = 1u << 18;

    // A song starts with the next sample mixed; what was mixed of the one before is forgotten,
    // so a position of the old song is never given for the new one.
    void startSong();
    // frames samples were mixed, the first of them at this position.
    void mixed(PlayedPosition at, std::uint64_t frames);
    // The position of the next sample to leave the speaker, with latencyFrames samples mixed after
    // it and waiting (0: the position of the last sample mixed). While the song's first sample
    // has not reached the speaker, the song's first position; nullopt before anything is mixed.
    std::optional<PlayedPosition> heard(std::uint64_t latencyFrames) const;

  private:
    struct Span {
        std::uint64_t firstFrame; // counted from the song's first sample
        PlayedPosition at;
    };
    std::deque<Span> spans_; // in mixing order, each position change a new span
    std::uint64_t mixedFrames_ = 0;
};
