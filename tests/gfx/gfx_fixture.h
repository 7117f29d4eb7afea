#pragma once
// Shared set-up of the gfx tests: an adapter of a given pitch and granularity in mode 101h.
#include <gtest/gtest.h>

#include <cstdint>

#include "gfx/display.h"
#include "pc/adapter.h"

constexpr std::uint16_t kMode640x480 = 0x101;

inline AdapterParameters adapterWith(std::uint16_t pitch, std::uint16_t granularityKb) {
    AdapterParameters parameters;
    parameters.bytesPerScanLine = pitch;
    parameters.windowGranularityKb = granularityKb;
    return parameters;
}

// Configures the adapter and sets the mode; the caller checks the result with ASSERT_TRUE.
inline bool startDisplay(std::uint16_t pitch, std::uint16_t granularityKb) {
    adapterConfigure(adapterWith(pitch, granularityKb));
    return vesaSetMode(kMode640x480) == 1;
}

inline std::uint8_t screenByte(std::uint32_t linear) {
    return videoMemory()[linear];
}
