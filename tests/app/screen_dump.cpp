/*
 * Wraps a dump's bytes, leaving the size check to valid(), and reduces palettes to DAC values.
 */
#include "screen_dump.h"

#include "support/sim_runner.h"

ScreenDump readDump(const std::filesystem::path& path) {
    return {readBytes(path)};
}

std::vector<std::uint8_t> dacOf(const std::vector<std::uint8_t>& palette) {
    std::vector<std::uint8_t> dac(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // 255 becomes 63.
        dac[i] = static_cast<std::uint8_t>(palette[i] >> 2);
    }
    return dac;
}
