// Which F key a click or a tap on the main screen stands for: the song table's places, the sizes
// of the disk's button pictures, and only while the screen shows the button.
#include "host/shared/song_buttons.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/song_table.h"
#include "gfx/blit.h"
#include "gfx/display.h"
#include "pc/adapter.h"
#include "pc/bios.h"

namespace {

constexpr std::uint8_t kF1 = 0x3B, kF5 = 0x3F, kF6 = 0x40, kF10 = 0x44, kF11 = 0x57, kF12 = 0x58;

// An Image record: width, height, then the pixels, every one colour except a marker in the
// top-left corner, so a picture drawn shifted or cut does not match.
std::vector<std::uint8_t> picture(std::uint16_t width, std::uint16_t height, std::uint8_t colour) {
    std::vector<std::uint8_t> bytes{
        static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
        static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8)};
    bytes.resize(bytes.size() + std::size_t{width} * height, colour);
    bytes[4] = static_cast<std::uint8_t>(colour + 1);
    return bytes;
}

Image* asImage(std::vector<std::uint8_t>& bytes) {
    return reinterpret_cast<Image*>(bytes.data());
}

// The song table's buttons as a disk of these sizes loads them: 41 x 37 (no two buttons touch),
// F5's 8 x 6; given back empty at the end, as the program leaves them after its release.
class SongButtons : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int row = 1; row < kSongCount; ++row) {
            const bool small = row == 5;
            up_[row] =
                picture(small ? 8 : 41, small ? 6 : 37, static_cast<std::uint8_t>(100 + row));
            down_[row] =
                picture(small ? 8 : 41, small ? 6 : 37, static_cast<std::uint8_t>(140 + row));
            songTable[row].upImage = asImage(up_[row]);
            songTable[row].downImage = asImage(down_[row]);
        }
    }
    void TearDown() override {
        for (SongEntry& row : songTable) {
            row.upImage = nullptr;
            row.downImage = nullptr;
        }
        adapterConfigure(AdapterParameters{}); // text mode again
    }

    std::array<std::vector<std::uint8_t>, kSongCount> up_;
    std::array<std::vector<std::uint8_t>, kSongCount> down_;
};

struct HitCase {
    const char* name;
    int x, y;
    std::optional<std::uint8_t> key;
};

const HitCase kHitCases[] = {
    {"F1's top-left corner", 30, 100, kF1},
    {"F1's bottom-right corner", 70, 136, kF1},
    {"left of F1", 29, 100, std::nullopt},
    {"above F1", 30, 99, std::nullopt},
    {"right of F1", 71, 100, std::nullopt},
    {"below F1, between it and F2", 30, 137, std::nullopt},
    {"F2's top edge", 50, 140, 0x3C},
    {"F5, its own picture's size: bottom-right corner", 37, 265, kF5},
    {"right of F5's smaller picture", 38, 260, std::nullopt},
    {"below F5's smaller picture", 30, 266, std::nullopt},
    {"F6's corner", 30, 300, kF6},
    {"between the columns", 200, 100, std::nullopt},
    {"F10 in the second column", 320, 220, kF10},
    {"F11", 360, 296, kF11},
    {"F12's bottom-right corner", 360, 336, kF12},
    {"below F12", 360, 337, std::nullopt},
    {"row 0's place: no button", 0, 0, std::nullopt},
    {"off the screen", -1, -1, std::nullopt},
};

TEST_F(SongButtons, AScreenPixelIsTheFKeyOfTheButtonThere) {
    for (const HitCase& c : kHitCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(songKeyAt(c.x, c.y), c.key);
    }
}

TEST_F(SongButtons, NoKeyBeforeThePicturesAreLoaded) {
    TearDown();
    EXPECT_EQ(songKeyAt(30, 100), std::nullopt);
    EXPECT_EQ(songKeyAt(320, 300), std::nullopt);
}

// The click counts only where the screen shows the button: graphics mode, and the button's up or
// down picture in video memory at its place, not another picture there or none.
TEST_F(SongButtons, AClickCountsOnlyWhereTheScreenShowsTheButton) {
    EXPECT_FALSE(songButtonShown(1)) << "text mode";
    EXPECT_EQ(songKeyClickedAt(30, 100), std::nullopt) << "text mode";

    ASSERT_EQ(vesaSetMode(0x101), 1);
    EXPECT_FALSE(songButtonShown(1)) << "a blank screen";
    EXPECT_EQ(songKeyClickedAt(30, 100), std::nullopt) << "a blank screen";

    drawImage(30, 100, songTable[1].upImage); // across the first two banks (102 starts the second)
    drawImage(320, 300, songTable[12].downImage);
    EXPECT_TRUE(songButtonShown(1)) << "up";
    EXPECT_TRUE(songButtonShown(12)) << "down, the song playing";
    EXPECT_EQ(songKeyClickedAt(30, 100), kF1);
    EXPECT_EQ(songKeyClickedAt(360, 336), kF12);
    EXPECT_EQ(songKeyClickedAt(30, 140), std::nullopt) << "F2 is not drawn";
    EXPECT_EQ(songKeyClickedAt(71, 100), std::nullopt) << "off the button";

    drawImage(30, 260, songTable[5].upImage);
    EXPECT_EQ(songKeyClickedAt(33, 262), kF5);
    EXPECT_EQ(songKeyClickedAt(38, 262), std::nullopt) << "beside F5's smaller picture";

    drawImage(31, 100, songTable[1].upImage); // one pixel to the right: not the button's place
    EXPECT_FALSE(songButtonShown(1)) << "shifted";
    drawImage(30, 300, songTable[6].upImage);
    EXPECT_TRUE(songButtonShown(6));
    putPixel(70, 336, 7); // the bottom-right corner painted over
    EXPECT_FALSE(songButtonShown(6)) << "painted over";

    EXPECT_FALSE(songButtonShown(0)) << "row 0 has no button";
    EXPECT_FALSE(songButtonShown(kSongCount));
}

} // namespace
