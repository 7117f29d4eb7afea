// Words in byte buffers: low byte first, exactly two or four bytes touched, the top bit kept
// without sign extension.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "pc/little_endian.h"

namespace {

// Stands on both sides of the bytes under test. No case contains 0xAA, so a read or write that is
// one byte too wide shows up.
constexpr std::uint8_t kMarker = 0xAA;

struct WordCase {
    const char* name;
    std::uint32_t value;
    std::array<std::uint8_t, 4> bytes; // low byte first; a 16-bit case uses the first two
};

class LittleEndian16 : public testing::TestWithParam<WordCase> {};
class LittleEndian32 : public testing::TestWithParam<WordCase> {};

TEST_P(LittleEndian16, ReadsAndWritesTwoBytes) {
    const WordCase& c = GetParam();
    std::array<std::uint8_t, 4> buffer{kMarker, c.bytes[0], c.bytes[1], kMarker};
    EXPECT_EQ(readLe16(buffer.data() + 1), c.value);

    // Wipes the bytes placed for the read, so the comparison passes only if writeLe16 stores them
    // itself. For 0x1234 the whole buffer must become AA 34 12 AA.
    buffer.fill(kMarker);
    writeLe16(buffer.data() + 1, static_cast<std::uint16_t>(c.value));
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{kMarker, c.bytes[0], c.bytes[1], kMarker}));
}

// TopBit is the sign case: extended as a signed number, 0x8001 would come back as 0xFFFF8001 and
// differ from the 32-bit value in the case.
INSTANTIATE_TEST_SUITE_P(Words, LittleEndian16,
                         testing::Values(WordCase{"Zero", 0, {0, 0}},
                                         WordCase{"LowByteFirst", 0x1234, {0x34, 0x12}},
                                         WordCase{"TopBit", 0x8001, {0x01, 0x80}},
                                         WordCase{"AllOnes", 0xFFFF, {0xFF, 0xFF}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(LittleEndian32, ReadsAndWritesFourBytes) {
    const WordCase& c = GetParam();
    std::array<std::uint8_t, 6> buffer{kMarker,    c.bytes[0], c.bytes[1],
                                       c.bytes[2], c.bytes[3], kMarker};
    EXPECT_EQ(readLe32(buffer.data() + 1), c.value);

    // As in the 16-bit test, the write starts from markers alone, and comparing all six bytes also
    // proves that both neighbours were left as they were.
    buffer.fill(kMarker);
    writeLe32(buffer.data() + 1, c.value);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 6>{kMarker, c.bytes[0], c.bytes[1], c.bytes[2],
                                                   c.bytes[3], kMarker}));
}

// LowByteFirst has four different bytes, so no swapped order can pass. FarPointer shows the order
// of the halves: the low word 0x0100 is stored first as 00 01, then the high word 0xC000 as 00 C0.
INSTANTIATE_TEST_SUITE_P(
    Words, LittleEndian32,
    testing::Values(WordCase{"Zero", 0, {0, 0, 0, 0}},
                    WordCase{"LowByteFirst", 0x12345678, {0x78, 0x56, 0x34, 0x12}},
                    WordCase{"FarPointer", 0xC0000100, {0x00, 0x01, 0x00, 0xC0}},
                    WordCase{"TopBit", 0x80000001, {0x01, 0x00, 0x00, 0x80}},
                    WordCase{"AllOnes", 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
