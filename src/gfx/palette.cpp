// The DAC palette through ports 3C7h-3C9h: read-back, set, fades and the text colour rotation.
#include "gfx/palette.h"

#include <cstddef>

#include "input/frame_clock.h"
#include "pc/ports.h"

Palette* mainPalette = nullptr;
Palette fadeShadow;

namespace {

// The original fades in 255 steps, not 256: a byte that starts 255 away arrives on the last one.
constexpr int kFadeSteps = 255;
constexpr std::uint8_t kCycleFirst = 80;
constexpr std::uint8_t kCycleLast = 88;

} // namespace

void readPalette(Palette* destination) {
    outPort(kDacReadIndex, 0);
    for (std::size_t i = 0; i < kPaletteBytes; ++i) {
        destination->rgb[i] = static_cast<std::uint8_t>(inPort(kDacData) << 2);
    }
}

void setPalette(const Palette* source) {
    outPort(kDacWriteIndex, 0);
    for (std::size_t i = 0; i < kPaletteBytes; ++i) {
        outPort(kDacData, source->rgb[i] >> 2);
    }
}

void fadeToPalette(const Palette* target) {
    // From what the DAC shows, whoever set it.
    readPalette(&fadeShadow);
    for (int stepIndex = 0; stepIndex < kFadeSteps; ++stepIndex) {
        for (std::size_t i = 0; i < kPaletteBytes; ++i) {
            std::uint8_t& value = fadeShadow.rgb[i];
            if (value < target->rgb[i]) {
                ++value;
            } else if (value > target->rgb[i]) {
                --value;
            }
        }
        setPalette(&fadeShadow);
        waitFrame();
    }
}

void cycleColours() {
    // Without a main palette there is nothing to rotate.
    if (mainPalette == nullptr) {
        return;
    }
    std::uint8_t* rgb = mainPalette->rgb;
    constexpr std::size_t first = kCycleFirst * 3;
    constexpr std::size_t last = kCycleLast * 3;
    std::uint8_t kept[3] = {rgb[first], rgb[first + 1], rgb[first + 2]};
    for (std::size_t i = first + 3; i < last + 3; ++i) {
        rgb[i - 3] = rgb[i];
    }
    rgb[last] = kept[0];
    rgb[last + 1] = kept[1];
    rgb[last + 2] = kept[2];
    outPort(kDacWriteIndex, kCycleFirst);
    for (std::size_t i = first; i < last + 3; ++i) {
        outPort(kDacData, rgb[i] >> 2);
    }
}
