#pragma once
// Synthetic 31-instrument MOD files for tests: valid ones of any shape, and damaged ones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ModLayout {
    int channels = 4;
    std::vector<std::uint8_t> orders = {0}; // the pattern of each song position
    int patterns = 0;                       // 0: one more than the highest pattern in orders
    std::string signature{};                // empty: "M.K." for 4 channels, else "nCHN"/"nnCH"
    std::size_t sampleBytes = 64;           // sample 1: a looped square wave of this length
    bool notes = true;     // sample 1 at full volume at row 0 of every pattern, on the channels
    int noteChannels = -1; // 0..noteChannels-1 (-1: every channel)
};

enum class ModDamage {
    BadSignature,  // "ABCD" at offset 1080
    CutInHeader,   // ends before the signature
    CutInPatterns, // ends in the pattern data
    CutInSamples,  // ends in the sample data (players still take it)
    NoOrders,      // song length 0
};

// The module's bytes.
std::vector<std::uint8_t> buildMod(const ModLayout& layout = {});
std::vector<std::uint8_t> damagedMod(ModDamage damage, const ModLayout& layout = {});
// Writes bytes to path; false when it cannot.
bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
