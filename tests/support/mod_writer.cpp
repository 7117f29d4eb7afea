/*
 * Builds MOD files in memory and writes byte vectors to disk. buildMod allocates the whole zeroed
 * image first and then fills it by offset, so a field it does not set reads as zero. damagedMod
 * starts from such an image and alters or shortens it. Both take the pattern area's size from the
 * same helper, so a cut lands where the builder put the data.
 */
#include "support/mod_writer.h"

#include <algorithm>
#include <fstream>

namespace {

constexpr std::size_t kTitleBytes = 20;
constexpr std::size_t kSampleHeaderBytes = 30;
constexpr int kSamples = 31;
constexpr std::size_t kSongLengthOffset = 950;
constexpr std::size_t kSignatureOffset = 1080;
constexpr std::size_t kHeaderBytes = 1084;
constexpr int kRows = 64;
constexpr std::uint16_t kPeriodC2 = 428;
constexpr std::uint8_t kFullVolume = 64;
constexpr std::uint8_t kRestartUnused = 127;

// MOD words are big-endian.
void putWordBigEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t v) {
    bytes[offset] = static_cast<std::uint8_t>(v >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

// A signature given in the layout wins whatever the channel count. Otherwise 4 channels give
// "M.K.", 6 give "6CHN" and 12 give "12CH", which fills the four-byte field for counts from 1 to
// 99.
std::string signatureFor(const ModLayout& layout) {
    if (!layout.signature.empty()) {
        return layout.signature;
    }
    if (layout.channels == 4) {
        return "M.K.";
    }
    if (layout.channels < 10) {
        return std::to_string(layout.channels) + "CHN";
    }
    return std::to_string(layout.channels) + "CH";
}

// A positive count is taken as it stands, even if orders name a higher pattern. Otherwise orders
// {0, 2, 1} give 3 patterns, and an empty order list gives 1.
int patternCount(const ModLayout& layout) {
    if (layout.patterns > 0) {
        return layout.patterns;
    }
    const auto highest = std::max_element(layout.orders.begin(), layout.orders.end());
    return highest == layout.orders.end() ? 1 : *highest + 1;
}

std::size_t patternBytes(const ModLayout& layout) {
    // Four bytes per channel and row: a 4-channel pattern takes 64 * 4 * 4 = 1024 bytes.
    return static_cast<std::size_t>(patternCount(layout)) * kRows * layout.channels * 4;
}

} // namespace

std::vector<std::uint8_t> buildMod(const ModLayout& layout) {
    // The header stores sample lengths in 16-bit words, so an odd length is rounded down: 65
    // becomes 64, stored as 32.
    const std::size_t sampleBytes = layout.sampleBytes & ~std::size_t{1};
    std::vector<std::uint8_t> bytes(kHeaderBytes + patternBytes(layout) + sampleBytes, 0);
    const std::string title = "synthetic module";
    std::copy(title.begin(), title.end(), bytes.begin());

    // Sample 1: the square wave, looped whole; samples 2 to 31 are empty.
    const std::size_t sample1 = kTitleBytes;
    const std::string name = "square";
    std::copy(name.begin(), name.end(), bytes.begin() + sample1);
    putWordBigEndian(bytes, sample1 + 22, static_cast<std::uint16_t>(sampleBytes / 2));
    bytes[sample1 + 25] = kFullVolume;
    putWordBigEndian(bytes, sample1 + 26, 0);
    putWordBigEndian(bytes, sample1 + 28, static_cast<std::uint16_t>(sampleBytes / 2));
    for (int s = 1; s < kSamples; ++s) {
        putWordBigEndian(bytes, kTitleBytes + s * kSampleHeaderBytes + 28, 1); // no loop
    }

    bytes[kSongLengthOffset] = static_cast<std::uint8_t>(layout.orders.size());
    bytes[kSongLengthOffset + 1] = kRestartUnused;
    // The order table runs from 952 to 1080, where the signature starts; stopping at 128 entries
    // keeps a longer list out of it.
    std::copy(layout.orders.begin(),
              layout.orders.begin() + std::min<std::size_t>(layout.orders.size(), 128),
              bytes.begin() + kSongLengthOffset + 2);
    const std::string signature = signatureFor(layout);
    // A longer signature is cut at four bytes so it cannot reach the pattern data at 1084; a
    // shorter one leaves zeros.
    std::copy(signature.begin(), signature.begin() + std::min<std::size_t>(signature.size(), 4),
              bytes.begin() + kSignatureOffset);

    if (layout.notes) {
        for (int p = 0; p < patternCount(layout); ++p) {
            const std::size_t row0 =
                kHeaderBytes + static_cast<std::size_t>(p) * kRows * layout.channels * 4;
            const int noteChannels =
                layout.noteChannels < 0 ? layout.channels : layout.noteChannels;
            // The clamp matters: notes past the last channel would land in row 1.
            for (int c = 0; c < std::min(noteChannels, layout.channels); ++c) {
                std::uint8_t* note = bytes.data() + row0 + static_cast<std::size_t>(c) * 4;
                // Period 428 is 0x1AC, so the four note bytes are 01 AC 10 00.
                note[0] = static_cast<std::uint8_t>(kPeriodC2 >> 8); // sample 1: high nibble 0
                note[1] = static_cast<std::uint8_t>(kPeriodC2 & 0xFF);
                note[2] = 0x10; // sample 1's low nibble, no effect
                note[3] = 0;
            }
        }
    }

    const std::size_t data = kHeaderBytes + patternBytes(layout);
    for (std::size_t i = 0; i < sampleBytes; ++i) {
        bytes[data + i] = i < sampleBytes / 2 ? 0x7F : 0x81; // +127 then -127
    }
    return bytes;
}

std::vector<std::uint8_t> damagedMod(ModDamage damage, const ModLayout& layout) {
    std::vector<std::uint8_t> bytes = buildMod(layout);
    switch (damage) {
    case ModDamage::BadSignature:
        std::copy_n("ABCD", 4, bytes.begin() + kSignatureOffset);
        break;
    case ModDamage::CutInHeader:
        // Leaves 1082 bytes, so the file stops after the second signature byte.
        bytes.resize(kSignatureOffset + 2);
        break;
    case ModDamage::CutInPatterns:
        // With one 4-channel pattern the file ends at 1084 + 512 = 1596, and no sample data is
        // left.
        bytes.resize(kHeaderBytes + patternBytes(layout) / 2);
        break;
    case ModDamage::CutInSamples:
        // The default 64-byte sample loses its last 32 bytes. The min keeps the unsigned
        // subtraction from wrapping.
        bytes.resize(bytes.size() - std::min<std::size_t>(layout.sampleBytes / 2, bytes.size()));
        break;
    case ModDamage::NoOrders:
        bytes[kSongLengthOffset] = 0;
        break;
    }
    return bytes;
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream failed, so this one test covers opening and writing.
    return static_cast<bool>(file);
}
