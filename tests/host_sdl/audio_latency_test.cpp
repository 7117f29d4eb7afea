// What the real host reports as mixed but not heard: the last fill and the buffer before it,
// less what the speaker played since the fill.
#include <gtest/gtest.h>

#include "host/sdl/audio/sdl_audio_sink.h"

namespace {

TEST(AudioUnheardFrames, CountsDownFromTheFillToNothing) {
    const struct {
        std::uint32_t fillFrames, bufferFrames;
        double secondsSinceFill;
        std::uint32_t rateHz, unheard;
    } cases[] = {
        {1024, 1024, 0.0, 44100, 2048},         // just filled: all of it and the buffer ahead
        {1024, 1024, 0.01, 44100, 1607},        // 441 frames played since
        {1024, 1024, 2048 / 44100.0, 44100, 0}, // everything heard
        {1024, 1024, 1.0, 44100, 0},            // a stalled device reports no latency
        {512, 2048, 0.0, 22050, 2560},
        {0, 1024, 0.0, 48000, 1024},       // before the first fill
        {1024, 1024, -0.001, 44100, 2048}, // a fill made after the clock was read
    };
    for (const auto& c : cases) {
        EXPECT_EQ(audioUnheardFrames(c.fillFrames, c.bufferFrames, c.secondsSinceFill, c.rateHz),
                  c.unheard)
            << c.fillFrames << " " << c.bufferFrames << " " << c.secondsSinceFill;
    }
}

} // namespace
