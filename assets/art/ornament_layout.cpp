// Where the ornaments may go: the main screen's fixed layout from the song table, and what on
// it their pixels keep clear of.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "artwork.h"

namespace {
// Returns a reference into the vector, which holds only while the vector is not changed. A missing
// name throws, so callers need no null test.
const Picture& pictureNamed(const std::vector<NamedPicture>& pictures, const std::string& name) {
    for (const NamedPicture& p : pictures) {
        if (p.name == name) {
            return p.picture;
        }
    }
    throw std::runtime_error("no picture " + name + " to lay the ornaments out around");
}

// Both bounds belong to the box, hence the -1. At x 10 and width 44 the picture fills columns 10
// to 53 and the box runs from 8 to 55.
ScreenBox grown(int x, int y, int width, int height) {
    return {x - kOrnamentMargin, y - kOrnamentMargin, x + width - 1 + kOrnamentMargin,
            y + height - 1 + kOrnamentMargin};
}

// Copies a fixed array into a vector; the length is deduced, so the place tables may differ in
// size.
template <std::size_t N> std::vector<DecorationPlace> listOf(const DecorationPlace (&places)[N]) {
    return {std::begin(places), std::end(places)};
}
} // namespace

// Needs the title, the panel, all the song buttons and the font to be drawn already, because it
// takes their real sizes. If a picture is missing it throws rather than leaving its box out.
std::vector<ScreenBox> ornamentKeepClear(const std::map<int, Picture>& font,
                                         const std::vector<NamedPicture>& pictures) {
    std::vector<ScreenBox> boxes;
    const Picture& title = pictureNamed(pictures, "VORTELIX.GFX");
    boxes.push_back(grown(kTitleImageX, kTitleImageY, title.width, title.height));
    const Picture& panel = pictureNamed(pictures, "FRAME.GFX");
    boxes.push_back(grown(kPanelX, kPanelY, panel.width, panel.height));
    // One glyph can stand for all, as drawFont gives them the same height and checkArt confirms
    // it.
    const int textHeight = font.at('A').height;
    // Row 0 of the song table is left out and gets no boxes.
    for (int row = 1; row < kSongCount; ++row) {
        const SongEntry& song = songTable[row];
        const Picture& up = pictureNamed(pictures, songButtonMembers[row].up);
        const Picture& down = pictureNamed(pictures, songButtonMembers[row].down);
        // The program may show either state, so the box takes the larger width and height of the
        // two.
        boxes.push_back(grown(song.buttonX, song.buttonY, std::max(up.width, down.width),
                              std::max(up.height, down.height)));
        boxes.push_back(
            grown(song.titleX, song.titleY, fontTextWidth(font, song.title), textHeight));
    }
    return boxes;
}

// Where boxes overlap, the first in the list wins. The pointer refers into boxes, so it must not
// outlive that vector or a change to it.
const ScreenBox* boxAt(int x, int y, const std::vector<ScreenBox>& boxes) {
    for (const ScreenBox& box : boxes) {
        if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) {
            return &box;
        }
    }
    return nullptr;
}

// The names must match those drawSwirls gives its pictures, since checkArt looks them up by name
// and throws when one is absent.
std::vector<OrnamentPlaces> ornamentPlaces() {
    return {{"CBW.GFX", listOf(kCbwPlaces)},
            {"CCBW.GFX", listOf(kCcbwPlaces)},
            {"CLW.GFX", listOf(kClwPlaces)},
            {"CCLW.GFX", listOf(kCclwPlaces)}};
}

// Tests places in order and each picture row by row, and stops at the first bad pixel, so the
// message names one position even when many overlap.
std::string ornamentTrespass(const Picture& picture, const std::vector<DecorationPlace>& places,
                             const std::vector<ScreenBox>& keepClear) {
    for (const DecorationPlace& place : places) {
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                // Keyed drawing leaves backdrop pixels out, so the empty parts of an ornament's
                // picture may overlap a box or hang off the screen.
                if (picture.index[static_cast<std::size_t>(y) * picture.width + x] == kBackdrop) {
                    continue;
                }
                const int sx = place.x + x, sy = place.y + y;
                const bool offScreen = sx >= kScreenWidth || sy >= kScreenHeight;
                const ScreenBox* box = offScreen ? nullptr : boxAt(sx, sy, keepClear);
                if (!offScreen && box == nullptr) {
                    continue;
                }
                // Told only for the pixel that trespasses, not made for every one that does not.
                const std::string where = "(" + std::to_string(sx) + ", " + std::to_string(sy) +
                                          ") drawn at (" + std::to_string(place.x) + ", " +
                                          std::to_string(place.y) + ")";
                // Once this return is passed, box cannot be null: a pixel on the screen and in no
                // box was skipped above.
                if (offScreen) {
                    return "a pixel off the screen at " + where;
                }
                return "a pixel at " + where + " in the box (" + std::to_string(box->left) + ", " +
                       std::to_string(box->top) + ")-(" + std::to_string(box->right) + ", " +
                       std::to_string(box->bottom) + ")";
            }
        }
    }
    return "";
}
