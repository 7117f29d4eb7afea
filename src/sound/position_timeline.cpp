#include "sound/position_timeline.h"

void PositionTimeline::startSong() {
    oldest_ = 0;
    count_ = 0;
    mixedFrames_ = 0;
}

void PositionTimeline::dropOldest() {
    oldest_ = (oldest_ + 1) & (kMaxSpans - 1);
    --count_;
}

void PositionTimeline::mixed(PlayedPosition at, std::uint64_t frames) {
    if (frames == 0) {
        return;
    }
    if (count_ == 0 || !(span(count_ - 1).at == at)) {
        if (count_ == kMaxSpans) {
            dropOldest();
        }
        spans_[(oldest_ + count_) & (kMaxSpans - 1)] = Span{mixedFrames_, at};
        ++count_;
    }
    mixedFrames_ += frames;
    // The oldest span stays while the one after it starts within the kept samples.
    while (count_ > 1 && span(1).firstFrame + kKeptFrames <= mixedFrames_) {
        dropOldest();
    }
}

std::optional<PlayedPosition> PositionTimeline::heard(std::uint64_t latencyFrames) const {
    if (count_ == 0) {
        return std::nullopt;
    }
    if (latencyFrames >= mixedFrames_) {
        return span(0).at;
    }
    // The next sample to reach the speaker: the latencyFrames after it are mixed and waiting.
    const std::uint64_t frame = mixedFrames_ - latencyFrames;
    // The first span that starts after it; the one before holds it.
    std::size_t low = 0;
    std::size_t high = count_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (frame < span(middle).firstFrame) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low == 0 ? span(0).at : span(low - 1).at;
}
