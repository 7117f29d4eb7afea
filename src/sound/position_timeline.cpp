#include "sound/position_timeline.h"

#include <algorithm>
#include <iterator>

void PositionTimeline::startSong() {
    spans_.clear();
    mixedFrames_ = 0;
}

void PositionTimeline::mixed(PlayedPosition at, std::uint64_t frames) {
    if (frames == 0) {
        return;
    }
    if (spans_.empty() || !(spans_.back().at == at)) {
        spans_.push_back(Span{mixedFrames_, at});
    }
    mixedFrames_ += frames;
    // The oldest span stays while the one after it starts within the kept samples.
    while (spans_.size() > 1 && spans_[1].firstFrame + kKeptFrames <= mixedFrames_) {
        spans_.pop_front();
    }
}

std::optional<PlayedPosition> PositionTimeline::heard(std::uint64_t latencyFrames) const {
    if (spans_.empty()) {
        return std::nullopt;
    }
    if (latencyFrames >= mixedFrames_) {
        return spans_.front().at;
    }
    // The next sample to reach the speaker: the latencyFrames after it are mixed and waiting.
    const std::uint64_t frame = mixedFrames_ - latencyFrames;
    const auto after = std::upper_bound(
        spans_.begin(), spans_.end(), frame,
        [](std::uint64_t value, const Span& span) { return value < span.firstFrame; });
    return after == spans_.begin() ? spans_.front().at : std::prev(after)->at;
}
