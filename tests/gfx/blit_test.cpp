// Every blit and fill against a plain linear drawing of the same bytes, for both pitches and every
// window granularity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/blit.h"
#include "gfx/display.h"
#include "gfx_fixture.h"
#include "pc/adapter.h"

namespace {

// The order matters: describe() indexes its names by these values, and randomOperation() casts 0
// to 5 to a Kind. A new kind has to be added in all three places.
enum class Kind { Fill, HLine, VLine, Draw, DrawKeyed, Grab };

struct Operation {
    Kind kind;
    std::uint16_t x, y, w, h; // h unused by the lines, w is their n
    std::uint8_t colour;      // fill colour or key
};

// Builds an image record: width and height as 16-bit words, low byte first, then w * h pixels row
// by row. The size is computed in std::size_t because two 16-bit factors would multiply as int and
// could overflow.
std::vector<std::uint8_t> imageRecord(std::uint16_t w, std::uint16_t h, std::mt19937& random,
                                      std::uint8_t key) {
    std::vector<std::uint8_t> record(4 + std::size_t{w} * h);
    record[0] = static_cast<std::uint8_t>(w);
    record[1] = static_cast<std::uint8_t>(w >> 8);
    record[2] = static_cast<std::uint8_t>(h);
    record[3] = static_cast<std::uint8_t>(h >> 8);
    // About a third of the pixels are the key, so keyed drawing skips runs of them.
    for (std::size_t i = 4; i < record.size(); ++i) {
        record[i] = random() % 3 == 0 ? key : static_cast<std::uint8_t>(random());
    }
    return record;
}

// Video memory drawn the plain way: row r of a rectangle starts at y * P + x + r * rowAdvance.
// Inside the screen rowAdvance is P; a row wider than P advances by w + (P - w) in 16 bits, as
// the banked walk does. Bytes past video memory are dropped and read as 0xFF, as the adapter's.
struct LinearScreen {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kVideoMemoryBytes, 0);
    std::uint32_t pitch = 640;

    // Calls visit with the linear address of each pixel and its index in drawing order. The index
    // runs row by row without gaps, so it serves directly as the offset into an image's pixels. A
    // size of 0 makes no calls.
    template <class Visit> void walk(const Operation& op, Visit visit) {
        std::uint32_t start = op.y * pitch + op.x;
        switch (op.kind) {
        case Kind::HLine:
            for (std::uint32_t i = 0; i < op.w; ++i) {
                visit(start + i, i);
            }
            return;
        case Kind::VLine:
            for (std::uint32_t i = 0; i < op.w; ++i) {
                visit(start + i * pitch, i);
            }
            return;
        default: {
            // The cast wraps when the row is wider than the pitch. At pitch 640 a width of 100
            // gives 100 + 540 = 640, but a width of 700 gives 700 + 65,476 = 66,176, so the second
            // row starts 65,536 bytes further on than a plain pitch would put it.
            std::uint32_t rowAdvance = op.w + static_cast<std::uint16_t>(pitch - op.w);
            for (std::uint32_t r = 0; r < op.h; ++r) {
                for (std::uint32_t c = 0; c < op.w; ++c) {
                    visit(start + r * rowAdvance + c, r * op.w + c);
                }
            }
        }
        }
    }
    void write(std::uint32_t linear, std::uint8_t value) {
        if (linear < bytes.size()) {
            bytes[linear] = value;
        }
    }
    std::uint8_t read(std::uint32_t linear) const {
        return linear < bytes.size() ? bytes[linear] : 0xFF;
    }
};

// Draws op both ways; for a grab, compares what was grabbed.
void drawBoth(const Operation& op, LinearScreen& reference, std::mt19937& random) {
    std::vector<std::uint8_t> record = imageRecord(op.w, op.h, random, op.colour);
    const std::uint8_t* pixels = record.data() + 4;
    auto* image = reinterpret_cast<Image*>(record.data());
    switch (op.kind) {
    case Kind::Fill:
        fillRect(op.x, op.y, op.w, op.h, op.colour);
        reference.walk(op, [&](std::uint32_t l, std::uint32_t) { reference.write(l, op.colour); });
        break;
    case Kind::HLine:
        drawHLine(op.x, op.y, op.w, op.colour);
        reference.walk(op, [&](std::uint32_t l, std::uint32_t) { reference.write(l, op.colour); });
        break;
    case Kind::VLine:
        drawVLine(op.x, op.y, op.w, op.colour);
        reference.walk(op, [&](std::uint32_t l, std::uint32_t) { reference.write(l, op.colour); });
        break;
    case Kind::Draw:
        drawImage(op.x, op.y, image);
        reference.walk(op,
                       [&](std::uint32_t l, std::uint32_t i) { reference.write(l, pixels[i]); });
        break;
    case Kind::DrawKeyed:
        // The key travels as a word; only its low byte counts.
        drawImageKeyed(op.x, op.y, static_cast<std::uint16_t>(0x3300 | op.colour), image);
        reference.walk(op, [&](std::uint32_t l, std::uint32_t i) {
            // A key pixel leaves the reference's earlier byte standing, so the comparison also
            // catches a blit that writes something over skipped pixels.
            if (pixels[i] != op.colour) {
                reference.write(l, pixels[i]);
            }
        });
        break;
    case Kind::Grab: {
        // The buffer is 16 bytes longer than the record and filled with 0xCD, so a header left
        // unwritten or a write past the last pixel shows.
        std::vector<std::uint8_t> grabbed(record.size() + 16, 0xCD);
        grabImage(op.x, op.y, op.w, op.h, reinterpret_cast<Image*>(grabbed.data()));
        EXPECT_EQ(imageWidth(reinterpret_cast<Image*>(grabbed.data())), op.w);
        EXPECT_EQ(imageHeight(reinterpret_cast<Image*>(grabbed.data())), op.h);
        // Differences are counted and checked once, since an expectation per pixel could report
        // thousands of failures for one bad grab.
        std::size_t wrong = 0;
        reference.walk(op, [&](std::uint32_t l, std::uint32_t i) {
            wrong += grabbed[4 + i] != reference.read(l);
        });
        EXPECT_EQ(wrong, 0u) << "grabbed bytes differ";
        // Nothing past the w x h pixels is written.
        EXPECT_TRUE(std::all_of(grabbed.begin() + static_cast<long>(record.size()), grabbed.end(),
                                [](std::uint8_t b) { return b == 0xCD; }));
        break;
    }
    }
}

std::string describe(const Operation& op) {
    static const char* names[] = {"fillRect",  "drawHLine",      "drawVLine",
                                  "drawImage", "drawImageKeyed", "grabImage"};
    return std::string(names[static_cast<int>(op.kind)]) + "(" + std::to_string(op.x) + ", " +
           std::to_string(op.y) + ", " + std::to_string(op.w) + ", " + std::to_string(op.h) + ")";
}

// Compares the whole of video memory, not just the drawn rectangle, so a stray write through a
// wrongly placed window is found too. The search for the differing offset runs only after memcmp
// has failed.
void expectSameMemory(const LinearScreen& reference, const Operation& op) {
    if (std::memcmp(videoMemory(), reference.bytes.data(), kVideoMemoryBytes) == 0) {
        return;
    }
    auto [ours, theirs] =
        std::mismatch(videoMemory(), videoMemory() + kVideoMemoryBytes, reference.bytes.begin());
    // The memories are known to differ here, so this fails and both iterators point at readable
    // bytes. ASSERT leaves only this helper; a caller that has to stop must check for the failure
    // itself.
    ASSERT_EQ(ours, videoMemory() + kVideoMemoryBytes)
        << "after " << describe(op) << ": first difference at linear offset "
        << (ours - videoMemory()) << ", banked " << int{*ours} << ", linear " << int{*theirs};
}

// An operation that lies inside the screen, sized from a pixel to the whole screen.
Operation randomOperation(std::mt19937& random) {
    // Yields 0 to n - 1, so 1 + below(maxW) is 1 to maxW and the shape cannot leave the screen:
    // with x = 600 of 640 columns, maxW is 40 and the last column reached is at most 639.
    auto below = [&](std::uint32_t n) { return static_cast<std::uint16_t>(random() % n); };
    Operation op{};
    op.kind = static_cast<Kind>(below(6));
    op.colour = static_cast<std::uint8_t>(random());
    op.x = below(kScreenWidth);
    op.y = below(kScreenHeight);
    std::uint16_t maxW = kScreenWidth - op.x;
    std::uint16_t maxH = kScreenHeight - op.y;
    switch (op.kind) {
    case Kind::HLine:
        op.w = 1 + below(maxW);
        op.h = 1;
        break;
    case Kind::VLine:
        op.w = 1 + below(maxH);
        op.h = 1;
        break;
    case Kind::Fill:
        op.w = 1 + below(maxW);
        op.h = 1 + below(maxH);
        break;
    default:
        // Images are records of at most 65,531 pixels.
        op.w = 1 + below(maxW);
        // The pixel limit can be tighter than the screen: at w = 640, 65,531 / 640 allows 102
        // rows, or 65,280 pixels.
        op.h = 1 + below(std::min<std::uint32_t>(maxH, kMaxImagePixels / op.w));
        break;
    }
    return op;
}

struct Adapter {
    std::uint16_t pitch;
    std::uint16_t granularityKb;
};

class LinearCrossCheck : public testing::TestWithParam<Adapter> {};

// The reference begins as zeros and all of video memory is compared, so the display has to start
// out cleared too. Both then carry the same history through the sequence, and later drawings land
// on the remains of earlier ones.
TEST_P(LinearCrossCheck, RandomDrawingsLeaveTheLinearBytes) {
    ASSERT_TRUE(startDisplay(GetParam().pitch, GetParam().granularityKb));
    LinearScreen reference;
    reference.pitch = GetParam().pitch;
    // The seed depends only on the adapter, so each one gets a sequence of its own that repeats
    // from run to run.
    std::mt19937 random(GetParam().pitch * 100 + GetParam().granularityKb);

    // The screen's own four boundary rows first, then drawings anywhere.
    std::vector<Operation> operations = {
        {Kind::Fill, 0, 0, 640, 480, 0x10},        {Kind::HLine, 250, 102, 12, 1, 0x21},
        {Kind::DrawKeyed, 500, 200, 30, 10, 0x16}, {Kind::Draw, 120, 300, 20, 15, 0},
        {Kind::Grab, 380, 405, 10, 10, 0},         {Kind::VLine, 639, 0, 480, 1, 0x31}};
    for (int i = 0; i < 60; ++i) {
        operations.push_back(randomOperation(random));
    }
    for (const Operation& op : operations) {
        drawBoth(op, reference, random);
        expectSameMemory(reference, op);
        // After one mismatch the memories stay different, and later comparisons would blame
        // drawings that did nothing wrong.
        if (HasFatalFailure() || HasNonfatalFailure()) {
            return;
        }
    }
}

std::vector<Adapter> everyAdapter() {
    std::vector<Adapter> adapters;
    for (std::uint16_t pitch : {640, 1024}) {
        // Doubling from 1 to 64 gives seven granularities, so the two pitches make 14 adapters.
        for (std::uint16_t kb = 1; kb <= 64; kb <<= 1) {
            adapters.push_back({pitch, kb});
        }
    }
    return adapters;
}

INSTANTIATE_TEST_SUITE_P(Adapters, LinearCrossCheck, testing::ValuesIn(everyAdapter()),
                         [](const auto& info) {
                             return "Pitch" + std::to_string(info.param.pitch) + "Granularity" +
                                    std::to_string(info.param.granularityKb) + "Kb";
                         });

// Drawings no screen of the program makes: they still follow the banked arithmetic, and the
// adapter drops whatever lands past its video memory.
struct OffScreenCase {
    std::string name;
    Adapter adapter;
    Operation op;
};

class OffScreen : public testing::TestWithParam<OffScreenCase> {};

TEST_P(OffScreen, FollowsTheBankedArithmeticWithinVideoMemory) {
    const OffScreenCase& c = GetParam();
    ASSERT_TRUE(startDisplay(c.adapter.pitch, c.adapter.granularityKb));
    LinearScreen reference;
    reference.pitch = c.adapter.pitch;
    std::mt19937 random(7);
    drawBoth(c.op, reference, random);
    expectSameMemory(reference, c.op);
}

// Running off the right edge is not clipped: the first case starts at column 600, so the last 60
// of its 100 pixels land at the start of the next row. RowsWiderThanThePitch exercises the wrapped
// row advance of LinearScreen::walk.
INSTANTIATE_TEST_SUITE_P(
    Drawings, OffScreen,
    testing::Values(
        OffScreenCase{"PastTheBottomRow", {640, 64}, {Kind::Fill, 600, 470, 100, 20, 9}},
        OffScreenCase{"PastVideoMemory", {1024, 64}, {Kind::Fill, 0, 1020, 640, 10, 9}},
        OffScreenCase{"PastVideoMemory4Kb", {1024, 4}, {Kind::Fill, 0, 1020, 640, 10, 9}},
        OffScreenCase{"HLinePastVideoMemory", {1024, 16}, {Kind::HLine, 0, 1023, 2000, 1, 9}},
        OffScreenCase{"VLinePastVideoMemory", {1024, 1}, {Kind::VLine, 5, 1000, 100, 1, 9}},
        OffScreenCase{"RowsWiderThanThePitch", {640, 64}, {Kind::Fill, 0, 0, 700, 3, 9}},
        OffScreenCase{"ImageFarBelow", {640, 8}, {Kind::Draw, 600, 2000, 100, 5, 0}},
        OffScreenCase{"GrabPastVideoMemory", {1024, 64}, {Kind::Grab, 0, 1022, 300, 4, 0}}),
    [](const auto& info) { return info.param.name; });

// A size of 0 draws nothing and leaves the window where it was.
class ZeroSize : public testing::TestWithParam<Operation> {};

TEST_P(ZeroSize, WritesNothing) {
    ASSERT_TRUE(startDisplay(640, 64));
    LinearScreen reference;
    std::mt19937 random(3);
    // Read after startDisplay, so that only window calls made by the drawing itself count. A grab
    // of size 0 must still store its width and height, which drawBoth checks.
    std::uint32_t callsBefore = adapterWindowCalls();
    drawBoth(GetParam(), reference, random);
    expectSameMemory(reference, GetParam());
    EXPECT_EQ(adapterWindowCalls(), callsBefore);
}

INSTANTIATE_TEST_SUITE_P(Operations, ZeroSize,
                         testing::Values(Operation{Kind::Fill, 10, 10, 0, 5, 1},
                                         Operation{Kind::Fill, 10, 10, 5, 0, 1},
                                         Operation{Kind::HLine, 10, 10, 0, 1, 1},
                                         Operation{Kind::VLine, 10, 10, 0, 1, 1},
                                         Operation{Kind::Draw, 10, 10, 0, 3, 1},
                                         Operation{Kind::DrawKeyed, 10, 10, 3, 0, 1},
                                         Operation{Kind::Grab, 10, 10, 0, 0, 1}),
                         [](const auto& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so each run of other characters becomes one underscore:
                             // "fillRect(10, 10, 0, 5)" turns into fillRect_10_10_0_5, once the
                             // underscore left by the closing bracket is removed.
                             for (char c : describe(info.param)) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) {
                                     name += c;
                                 } else if (!name.empty() && name.back() != '_') {
                                     name += '_';
                                 }
                             }
                             while (name.back() == '_') {
                                 name.pop_back();
                             }
                             return name;
                         });

TEST(Blit, GrabThenDrawLeavesTheScreenUnchanged) {
    ASSERT_TRUE(startDisplay(640, 16));
    for (std::uint16_t y = 90; y < 120; ++y) {
        // The low bytes of y * 7 differ for all 30 rows and none is 0, so a row restored in the
        // wrong place shows and the later fill with 0 changes each pixel it covers.
        drawHLine(200, y, 100, static_cast<std::uint8_t>(y * 7));
    }
    std::vector<std::uint8_t> before(videoMemory(), videoMemory() + kVideoMemoryBytes);
    std::vector<std::uint8_t> record(4 + 80 * 25);
    auto* image = reinterpret_cast<Image*>(record.data());
    grabImage(210, 95, 80, 25, image);
    // Wiping the area first means a drawImage that did nothing would fail. In row 102 the
    // rectangle spans offsets 65,490 to 65,569, so grab and draw both cross 65,536 in mid-row.
    fillRect(210, 95, 80, 25, 0);
    drawImage(210, 95, image);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), videoMemory()));
}

// The record is 3 x 1 with pixels 16, 0 and 5 over a background of 99. Key 16 leaves 99, 0, 5 and
// key 0 leaves 16, 99, 5, so 0 is an ordinary colour unless it is the key.
TEST(Blit, KeyedDrawingSkipsOnlyTheKey) {
    ASSERT_TRUE(startDisplay(640, 64));
    fillRect(0, 0, 640, 480, 99);
    std::uint8_t record[] = {3, 0, 1, 0, 16, 0, 5};
    drawImageKeyed(10, 10, 16, reinterpret_cast<const Image*>(record));
    EXPECT_EQ(screenByte(10 * 640 + 10), 99);
    EXPECT_EQ(screenByte(10 * 640 + 11), 0);
    EXPECT_EQ(screenByte(10 * 640 + 12), 5);
    drawImageKeyed(20, 10, 0, reinterpret_cast<const Image*>(record));
    EXPECT_EQ(screenByte(10 * 640 + 20), 16);
    EXPECT_EQ(screenByte(10 * 640 + 21), 99);
    EXPECT_EQ(screenByte(10 * 640 + 22), 5);
}

} // namespace
