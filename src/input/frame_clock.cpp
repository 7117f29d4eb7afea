// The frame clock: frameTick runs from the kit's display-synchronised timer, waitFrame waits for
// it.
#include "input/frame_clock.h"

#include "pc/host_hooks.h"

std::uint16_t frameCount = 0;

void frameTick() {
    frameCount = static_cast<std::uint16_t>(frameCount + 1);
}

void waitFrame() {
    // The frame interrupt is delivered only while the program idles, so the wait goes through the
    // host instead of spinning on the counter.
    const volatile std::uint16_t& counter = frameCount;
    std::uint16_t start = counter;
    while (counter == start) {
        hostIdle();
    }
}
