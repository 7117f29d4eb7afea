// The frame clock as input/ defines it, for building the gfx tests before input/ exists.
#include "input/frame_clock.h"

#include "pc/host_hooks.h"

std::uint16_t frameCount = 0;

void frameTick() {
    frameCount = static_cast<std::uint16_t>(frameCount + 1);
}

void waitFrame() {
    const volatile std::uint16_t& counter = frameCount;
    std::uint16_t start = counter;
    while (counter == start) {
        hostIdle();
    }
}
