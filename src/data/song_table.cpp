/*
 * Ties each function key to a song through one shared row number: songRowForScanCode turns a key
 * into a row, and that row indexes both songTable and songButtonMembers. The order of the two
 * tables must therefore stay in step.
 */
#include "data/song_table.h"

// Buttons stand in columns at x 30 and 320, 40 rows apart, with each title 50 right and 4 down
// from its button.
SongEntry songTable[kSongCount] = {
    {0, 0, 0, 0, nullptr, nullptr, nullptr, "NEWS.MOD"},
    {30, 100, 80, 104, nullptr, nullptr, "War : Fanfare For Us", "FANFARE.MOD"},
    {30, 140, 80, 144, nullptr, nullptr, "Junk And Funk : Part I", "FUNK.MOD"},
    {30, 180, 80, 184, nullptr, nullptr, "Rush To The Moon (rmx)", "RUSH.MOD"},
    {30, 220, 80, 224, nullptr, nullptr, "Virtual Snow Balls", "SNOW.MOD"},
    {30, 260, 80, 264, nullptr, nullptr, "Space Halberd", "HALBERD.MOD"},
    {30, 300, 80, 304, nullptr, nullptr, "Highway Underlined", "HUL.MOD"},
    {320, 100, 370, 104, nullptr, nullptr, "Bad Mistake", "MISTAKE.MOD"},
    {320, 140, 370, 144, nullptr, nullptr, "Holidays In Zedozav", "ZEDOZAV.MOD"},
    {320, 180, 370, 184, nullptr, nullptr, "Run For Life", "RUN.MOD"},
    {320, 220, 370, 224, nullptr, nullptr, "A Source Of Light", "SOURCE.MOD"},
    {320, 260, 370, 264, nullptr, nullptr, "Strange Situation", "STRANGE.MOD"},
    {320, 300, 370, 304, nullptr, nullptr, "Soft Touch", "SOFT.MOD"},
};

const ButtonMembers songButtonMembers[kSongCount] = {
    {nullptr, nullptr},         {"F1UP.GFX", "F1DN.GFX"},   {"F2UP.GFX", "F2DN.GFX"},
    {"F3UP.GFX", "F3DN.GFX"},   {"F4UP.GFX", "F4DN.GFX"},   {"F5UP.GFX", "F5DN.GFX"},
    {"F6UP.GFX", "F6DN.GFX"},   {"F7UP.GFX", "F7DN.GFX"},   {"F8UP.GFX", "F8DN.GFX"},
    {"F9UP.GFX", "F9DN.GFX"},   {"F10UP.GFX", "F10DN.GFX"}, {"F11UP.GFX", "F11DN.GFX"},
    {"F12UP.GFX", "F12DN.GFX"},
};

// F5 sends 0x3F, giving 0x3F - 0x3B + 1 = 5. A key's release code has bit 7 set, so it falls
// through to 0.
int songRowForScanCode(std::uint8_t scanCode) {
    constexpr std::uint8_t kF1 = 0x3B;
    constexpr std::uint8_t kF10 = 0x44;
    constexpr std::uint8_t kF11 = 0x57;
    constexpr std::uint8_t kF12 = 0x58;
    if (scanCode >= kF1 && scanCode <= kF10) {
        return scanCode - kF1 + 1;
    }
    if (scanCode == kF11) {
        return 11;
    }
    if (scanCode == kF12) {
        return 12;
    }
    return 0;
}
