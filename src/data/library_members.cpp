// The load order of loadResources: main palette, the 24 buttons, font, swirls, logo palette,
// logo, title, frame.
#include "data/library_members.h"

#include "data/song_table.h"

namespace {

constexpr int kButtonMembers = 2 * (kSongCount - 1);

} // namespace

const char* libraryMember(int index) {
    if (index < 0 || index >= kLibraryMemberCount) {
        return nullptr;
    }
    if (index == 0) {
        return kMainPaletteMember;
    }
    if (index <= kButtonMembers) {
        const ButtonMembers& row = songButtonMembers[(index - 1) / 2 + 1];
        return (index - 1) % 2 == 0 ? row.up : row.down;
    }
    index -= kButtonMembers + 1;
    if (index == 0) {
        return kFontMember;
    }
    if (index <= kDecorationMemberCount) {
        return kDecorationMembers[index - 1];
    }
    const char* const last[] = {kLogoPaletteMember, kLogoMember, kTitleMember, kFrameMember};
    return last[index - kDecorationMemberCount - 1];
}
