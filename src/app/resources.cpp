// The resource registry: loads the library's 34 members into their slots and releases them.
#include "app/resources.h"

#include "data/library_members.h"
#include "data/song_table.h"
#include "gfx/palette.h"
#include "gfx/text.h"
#include "res/font.h"
#include "res/library.h"

// Loading fills the slots in a fixed order and stops at the first failure without undoing
// anything, so the exit path has to run releaseResources, which copes with a half-filled set. The
// song rows only borrow the button pictures: they are pointed at them once everything has loaded
// and cleared again at release. Both release functions empty each picture and palette slot as they
// free it, so the intro set can go early and the full release can still follow.
ResourceSlots resources = {};
std::uint16_t introReleased = 0;

namespace {

constexpr const char* kLibraryFile = "VORTELIX.GFX";
// One index runs over both the member names and the picture slots, so the two lengths must agree.
static_assert(kDecorationMemberCount == kDecorationCount);

// The slot comes by reference so that the caller's own pointer is cleared, not a copy.
void releaseImage(Image*& slot) {
    if (slot != nullptr) {
        freeImage(slot);
        slot = nullptr;
    }
}

void releasePalette(Palette*& slot) {
    if (slot != nullptr) {
        freePalette(slot);
        slot = nullptr;
    }
}

// The font has no single pointer to test, so one glyph is enough to count it as loaded.
bool fontLoaded() {
    for (const Image* glyph : font.glyphs) {
        if (glyph != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace

int loadResources() {
    if (libOpen(kLibraryFile) == 0) {
        return 0;
    }
    mainPalette = loadPalette(kMainPaletteMember);
    if (mainPalette == nullptr) {
        return 0;
    }
    for (int row = 1; row < kSongCount; ++row) {
        // Row 1 fills slots 0 and 1, row 2 slots 2 and 3; row 0 has no button.
        Image*& up = resources.buttonImages[(row - 1) * 2];
        Image*& down = resources.buttonImages[(row - 1) * 2 + 1];
        up = loadImage(songButtonMembers[row].up);
        if (up == nullptr) {
            return 0;
        }
        down = loadImage(songButtonMembers[row].down);
        if (down == nullptr) {
            return 0;
        }
    }
    if (loadFont(kFontMember, &font) == 0) {
        return 0;
    }
    for (int i = 0; i < kDecorationCount; ++i) {
        resources.decorationImages[i] = loadImage(kDecorationMembers[i]);
        if (resources.decorationImages[i] == nullptr) {
            return 0;
        }
    }
    resources.logoPalette = loadPalette(kLogoPaletteMember);
    if (resources.logoPalette == nullptr) {
        return 0;
    }
    resources.logoImage = loadImage(kLogoMember);
    if (resources.logoImage == nullptr) {
        return 0;
    }
    resources.titleImage = loadImage(kTitleMember);
    if (resources.titleImage == nullptr) {
        return 0;
    }
    resources.frameImage = loadImage(kFrameMember);
    if (resources.frameImage == nullptr) {
        return 0;
    }
    for (int row = 1; row < kSongCount; ++row) {
        songTable[row].upImage = resources.buttonImages[(row - 1) * 2];
        songTable[row].downImage = resources.buttonImages[(row - 1) * 2 + 1];
    }
    return 1; // the library stays open for the rest of the run
}

void releaseResources() {
    releasePalette(mainPalette);
    releasePalette(resources.logoPalette);
    for (Image*& decoration : resources.decorationImages) {
        releaseImage(decoration);
    }
    for (Image*& button : resources.buttonImages) {
        releaseImage(button);
    }
    // These pointers refer to the button pictures just freed, so they must not outlive them.
    for (SongEntry& row : songTable) {
        row.upImage = nullptr;
        row.downImage = nullptr;
    }
    releaseImage(resources.logoImage);
    releaseImage(resources.titleImage);
    releaseImage(resources.frameImage);
    if (fontLoaded()) {
        freeFont(&font);
    }
}

// Call this only after the intro and drawMainScreen have finished with these pictures.
void releaseIntroResources() {
    if (introReleased != 0) {
        return;
    }
    releaseImage(resources.frameImage);
    releaseImage(resources.titleImage);
    releaseImage(resources.logoImage);
    releasePalette(resources.logoPalette);
    releaseImage(resources.decorationImages[kDecorationCclw]);
    releaseImage(resources.decorationImages[kDecorationClw]);
    releaseImage(resources.decorationImages[kDecorationCcbw]);
    releaseImage(resources.decorationImages[kDecorationCbw]);
    introReleased = 1;
}
