#pragma once
// Which song position and row each mixed sample belongs to, so the player's status can tell what
// leaves the speaker now rather than what was mixed last.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct PlayedPosition {
    std::uint16_t position = 0;
    std::uint16_t row = 0;
    bool operator==(const PlayedPosition&) const = default;
};

// Written by the audio thread as it mixes and read by the main flow, both under the kit's lock;
// it holds its spans in place, so mixing never allocates.
class PositionTimeline {
  public:
    // Far more than any output's latency; older samples are forgotten.
    static constexpr std::uint64_t kKeptFrames = 1u << 18;
    // Spans held at most; past it the oldest goes first. A span starts at most once a mixed
    // chunk, and no more often than the rows change: at a MOD's fastest (speed 1, tempo 255:
    // 102 rows a second) these last 40 s, longer than kKeptFrames at the setup's lowest listed
    // rate (8000 Hz: 33 s), so there only the frame limit forgets.
    static constexpr std::size_t kMaxSpans = 4096;

    // A song starts with the next sample mixed; what was mixed of the one before is forgotten,
    // so a position of the old song is never given for the new one.
    void startSong();
    // frames samples were mixed, the first of them at this position.
    void mixed(PlayedPosition at, std::uint64_t frames);
    // The position of the next sample to leave the speaker, with latencyFrames samples mixed after
    // it and waiting (0: the position of the last sample mixed). While the song's first sample
    // has not reached the speaker, the song's first position; nullopt before anything is mixed.
    // A latency that reaches back past the oldest span kept gets that span's position.
    std::optional<PlayedPosition> heard(std::uint64_t latencyFrames) const;

  private:
    struct Span {
        std::uint64_t firstFrame = 0; // counted from the song's first sample
        PlayedPosition at;
    };
    static_assert((kMaxSpans & (kMaxSpans - 1)) == 0, "the ring's index wraps by a mask");

    // The i-th span kept, oldest first.
    const Span& span(std::size_t i) const { return spans_[(oldest_ + i) & (kMaxSpans - 1)]; }
    void dropOldest();

    std::array<Span, kMaxSpans> spans_{}; // a ring of count_ spans from oldest_, in mixing order
    std::size_t oldest_ = 0;
    std::size_t count_ = 0; // each position change a new span
    std::uint64_t mixedFrames_ = 0;
};
