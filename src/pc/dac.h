#pragma once
// The VGA DAC: 256 entries x (red, green, blue), 6 bits each, reached through ports 3C7h-3C9h.
#include <cstddef>
#include <cstdint>

constexpr std::size_t kDacEntries = 256;
constexpr std::size_t kDacBytes = kDacEntries * 3;

// The 768 six-bit components as the display shows them now (red, green, blue of entry 0 first).
const std::uint8_t* dacTable();
// Goes up by one at every write that changes a component; hosts present only on a change.
std::uint64_t dacChangeCount();
// Sets every component to 0 and both indices to 0 (power-on state).
void dacReset();
