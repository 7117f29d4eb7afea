#pragma once
// The members the program loads from VORTELIX.GFX: the song buttons (data/song_table.h) and
// these, so that whatever makes a library knows what the program will ask for.

constexpr const char* kMainPaletteMember = "MDISK.PAL";
constexpr const char* kFontMember = "FONT.FNT";
constexpr const char* kLogoPaletteMember = "KALDORA.PAL";
constexpr const char* kLogoMember = "KALDORA.GFX";
constexpr const char* kTitleMember = "VORTELIX.GFX";
constexpr const char* kFrameMember = "FRAME.GFX";
constexpr int kDecorationMemberCount = 4;
// The intro's four swirls, in the order they are loaded.
constexpr const char* kDecorationMembers[kDecorationMemberCount] = {"CBW.GFX", "CCBW.GFX",
                                                                    "CLW.GFX", "CCLW.GFX"};

// Every member the program loads, 34 in all.
constexpr int kLibraryMemberCount = 34;
// The member the program loads index-th (0 to 33), in loading order; nullptr past the end.
const char* libraryMember(int index);
