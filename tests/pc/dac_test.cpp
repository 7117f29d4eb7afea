/*
 * Plays port writes and reads against the VGA palette registers and checks the palette table, the
 * change count and the values the ports give back. Most protocol rules sit in a table of scripted
 * cases: each script starts from dacReset, its steps go through outPort and inPort in order, and
 * the listed components are compared at the end. The remaining tests take one rule each. The
 * palette state is shared by the whole process, so a test that needs a known start resets it
 * first, and the change count is compared with an earlier reading.
 */
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "pc/dac.h"
#include "pc/ports.h"

namespace {

struct DacStep {
    enum Kind { WriteIndex, ReadIndex, Write, Read } kind;
    std::uint8_t value; // the index, the byte written, or the byte a read must give
};

// Components left out of expected are not checked; a case with an empty list relies on its Read
// steps for the checking.
struct DacCase {
    const char* name;
    std::vector<DacStep> steps;
    // Components that must hold a value afterwards: (entry, component, value).
    std::vector<std::array<int, 3>> expected;
};

class DacProtocol : public testing::TestWithParam<DacCase> {};

TEST_P(DacProtocol, FollowsTheVgaSequence) {
    dacReset();
    for (const DacStep& step : GetParam().steps) {
        switch (step.kind) {
        case DacStep::WriteIndex:
            outPort(kDacWriteIndex, step.value);
            break;
        case DacStep::ReadIndex:
            outPort(kDacReadIndex, step.value);
            break;
        case DacStep::Write:
            outPort(kDacData, step.value);
            break;
        case DacStep::Read:
            EXPECT_EQ(inPort(kDacData), step.value);
            break;
        }
    }
    // The table is flat, three components to an entry with red first: entry 10, component 1 is
    // byte 31.
    for (const auto& [entry, component, value] : GetParam().expected) {
        EXPECT_EQ(dacTable()[entry * 3 + component], value)
            << "entry " << entry << " component " << component;
    }
}

using S = DacStep;
// From index 255 the values 7, 8, 9 fill entry 255 and the fourth, 10, goes to entry 0. Values
// keep their low six bits, so 0x7F gives 63. In the last case a read index and two reads come
// between two writes, and the 2 still lands on component 1 of entry 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, DacProtocol,
    testing::Values(
        DacCase{"AutoIncrement",
                {{S::WriteIndex, 10}, {S::Write, 1}, {S::Write, 2}, {S::Write, 3}, {S::Write, 4}},
                {{10, 0, 1}, {10, 1, 2}, {10, 2, 3}, {11, 0, 4}, {11, 1, 0}}},
        DacCase{"WrapsFrom255To0",
                {{S::WriteIndex, 255}, {S::Write, 7}, {S::Write, 8}, {S::Write, 9}, {S::Write, 10}},
                {{255, 0, 7}, {255, 2, 9}, {0, 0, 10}, {1, 0, 0}}},
        DacCase{"KeepsSixBits",
                {{S::WriteIndex, 3}, {S::Write, 0xFF}, {S::Write, 0x40}, {S::Write, 0x7F}},
                {{3, 0, 63}, {3, 1, 0}, {3, 2, 63}}},
        DacCase{"ReadBackMovesLikeWrites",
                {{S::WriteIndex, 254},
                 {S::Write, 1},
                 {S::Write, 2},
                 {S::Write, 3},
                 {S::Write, 4},
                 {S::Write, 5},
                 {S::Write, 6},
                 {S::Write, 60},
                 {S::ReadIndex, 254},
                 {S::Read, 1},
                 {S::Read, 2},
                 {S::Read, 3},
                 {S::Read, 4},
                 {S::Read, 5},
                 {S::Read, 6},
                 {S::Read, 60},
                 {S::Read, 0}},
                {}},
        DacCase{"IndexRewriteMidEntryStartsAtRed",
                {{S::WriteIndex, 20},
                 {S::Write, 11},
                 {S::Write, 12},
                 {S::WriteIndex, 30},
                 {S::Write, 13}},
                // What was written stays; the new index starts at its red.
                {{20, 0, 11}, {20, 1, 12}, {20, 2, 0}, {30, 0, 13}, {30, 1, 0}}},
        DacCase{"ReadIndexRewriteMidEntryStartsAtRed",
                {{S::WriteIndex, 5},
                 {S::Write, 21},
                 {S::Write, 22},
                 {S::Write, 23},
                 {S::ReadIndex, 5},
                 {S::Read, 21},
                 {S::ReadIndex, 5},
                 {S::Read, 21},
                 {S::Read, 22}},
                {}},
        DacCase{"ReadsDoNotMoveTheWriteIndex",
                {{S::WriteIndex, 40},
                 {S::Write, 1},
                 {S::ReadIndex, 0},
                 {S::Read, 0},
                 {S::Read, 0},
                 {S::Write, 2}},
                {{40, 0, 1}, {40, 1, 2}, {0, 0, 0}}}),
    [](const testing::TestParamInfo<DacCase>& info) { return info.param.name; });

TEST(DacChangeCount, CountsOnlyWritesThatChangeAComponent) {
    dacReset();
    // Taken after the reset, so whatever the reset does to the count stays out of the comparison.
    const std::uint64_t before = dacChangeCount();
    outPort(kDacWriteIndex, 0);
    outPort(kDacData, 0);  // already 0
    outPort(kDacData, 5);  // changes
    outPort(kDacData, 64); // 64 keeps six bits: 0, already 0
    EXPECT_EQ(dacChangeCount(), before + 1);
    outPort(kDacWriteIndex, 0);
    outPort(kDacData, 1);
    outPort(kDacData, 5); // same as before
    // Only red going from 0 to 1 adds here; 5 over 5 adds nothing.
    EXPECT_EQ(dacChangeCount(), before + 2);
}

TEST(DacReset, ClearsTableAndIndices) {
    outPort(kDacWriteIndex, 9);
    outPort(kDacData, 33);
    dacReset();
    for (std::size_t i = 0; i < kDacBytes; ++i) {
        ASSERT_EQ(dacTable()[i], 0) << i;
    }
    outPort(kDacData, 17); // the write index is back at entry 0, red
    EXPECT_EQ(dacTable()[0], 17);
    EXPECT_EQ(inPort(kDacData), 17); // so is the read index
}

TEST(DacPorts, IndexPortsReadBackState) {
    dacReset();
    outPort(kDacWriteIndex, 0x42);
    EXPECT_EQ(inPort(kDacWriteIndex), 0x42);
    EXPECT_EQ(inPort(kDacReadIndex), 0x00); // write mode
    outPort(kDacReadIndex, 0x10);
    EXPECT_EQ(inPort(kDacReadIndex), 0x03); // read mode
}

// Both hosts show a component this way, so a snapshot and the window agree.
TEST(DacComponentTo8Bits, SixBitComponentsFillTheWholeScale) {
    // The expected values equal the six bits shifted up by two plus their top two bits: 32 gives
    // 128 + 2 = 130 and 63 gives 252 + 3 = 255. A shift alone would end at 252.
    const std::pair<int, int> cases[] = {
        {0, 0},    {1, 4},    {15, 60},    {16, 65}, {32, 130},
        {62, 251}, {63, 255}, {0x7F, 255}, {0x40, 0}}; // bits above the six ignored
    for (const auto& [six, eight] : cases) {
        EXPECT_EQ(dacComponentTo8Bits(std::uint8_t(six)), eight) << six;
    }
}

} // namespace
