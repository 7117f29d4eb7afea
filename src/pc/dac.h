#pragma once
// The VGA DAC: 256 entries x (red, green, blue), 6 bits each, reached through ports 3C7h-3C9h.
#include <cstddef>
#include <cstdint>

constexpr std::size_t kDacEntries = 256;
constexpr std::size_t kDacBytes = kDacEntries * 3;
constexpr std::uint8_t kDacComponentMask = 0x3F;

// A component on the 0..255 scale a host shows: (v << 2) | (v >> 4), so 63 gives 255; bits above
// the six are ignored.
constexpr std::uint8_t dacComponentTo8Bits(std::uint8_t sixBits) {
    const unsigned v = sixBits & kDacComponentMask;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The 768 six-bit components as the display shows them now (red, green, blue of entry 0 first).
const std::uint8_t* dacTable();
// Goes up by one at every write that changes a component; hosts present only on a change.
std::uint64_t dacChangeCount();
// Sets every component to 0 and both indices to 0 (power-on state).
void dacReset();
