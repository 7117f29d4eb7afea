// The song playing as the window's title and the media player service name it, and the songs
// Next and Previous lead to.
#include <gtest/gtest.h>

#include "host/sdl/mpris.h"
#include "host/sdl/song_playing.h"
#include "host/sdl/window_status.h"

namespace {

// Each file name goes through songPlayingFor and the whole result is compared. Matching ignores
// case but needs the complete name, so RUSH.MO and RUSH.MODX both miss RUSH.MOD. A module that is
// not in the table still counts as playing, with kNoSong and an empty title; only the empty name
// means nothing plays.
TEST(SongPlaying, ModulesAreNamedFromTheSongTable) {
    const struct {
        const char* fileName;
        // In microseconds: 138'240'000 is 2 minutes 18.24 seconds.
        std::int64_t lengthUs;
        bool playing;
        // Row 0 is the start-up tune and rows 1 to 12 are the songs.
        int row;
        const char* title;
    } cases[] = {
        {"", 0, false, kNoSong, ""},
        {"NEWS.MOD", 5'000'000, true, 0, ""}, // the start-up tune has no title
        {"FANFARE.MOD", 1, true, 1, "War : Fanfare For Us"},
        {"RUSH.MOD", 138'240'000, true, 3, "Rush To The Moon (rmx)"},
        {"rush.mod", 7, true, 3, "Rush To The Moon (rmx)"}, // DOS names
        {"STRANGE.MOD", 2, true, 11, "Strange Situation"},
        {"SOFT.MOD", 3, true, 12, "Soft Touch"},
        {"RUSH.MO", 4, true, kNoSong, ""},
        {"RUSH.MODX", 4, true, kNoSong, ""},
        {"OTHER.MOD", 4, true, kNoSong, ""},
    };
    for (const auto& c : cases) {
        const SongPlaying song = songPlayingFor(c.fileName, c.lengthUs);
        EXPECT_EQ(song.playing, c.playing) << c.fileName;
        EXPECT_EQ(song.row, c.row) << c.fileName;
        EXPECT_EQ(song.title, c.title) << c.fileName;
        // A module without a row keeps its length too: OTHER.MOD expects 4.
        EXPECT_EQ(song.lengthUs, c.playing ? c.lengthUs : 0) << c.fileName;
    }
}

// Round the twelve songs both ways; from the start-up tune or nothing, the first or the last.
TEST(SongPlaying, NextAndPreviousGoRoundTheFunctionKeys) {
    // Row 0 is a starting point but never a destination: Previous from row 1 gives 12, not 0.
    const struct {
        int row;
        int next;
        int previous;
    } cases[] = {
        {kNoSong, 1, 12}, {0, 1, 12}, {1, 2, 12},  {2, 3, 1},    {3, 4, 2},
        {6, 7, 5},        {7, 8, 6},  {10, 11, 9}, {11, 12, 10}, {12, 1, 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(songRowAfter(c.row, +1), c.next) << "after " << c.row;
        EXPECT_EQ(songRowAfter(c.row, -1), c.previous) << "before " << c.row;
    }
}

// Row n goes with Fn, checked at both ends of the range and from F9 through F12. Row 0 and kNoSong
// are not passed in.
TEST(SongPlaying, EachSongHasItsFunctionKey) {
    const struct {
        int row;
        SDL_Scancode key;
    } cases[] = {
        {1, SDL_SCANCODE_F1},   {2, SDL_SCANCODE_F2},   {9, SDL_SCANCODE_F9},
        {10, SDL_SCANCODE_F10}, {11, SDL_SCANCODE_F11}, {12, SDL_SCANCODE_F12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(songKeyFor(c.row), c.key) << c.row;
    }
}

// The parts are joined by " - " and the two states share one part, split by a comma. An empty song
// drops its part together with the separator, giving "Vortelix - paused, recording".
TEST(WindowTitle, NamesTheSongBeforePauseAndRecording) {
    const struct {
        const char* song;
        bool paused;
        bool recording;
        const char* title;
    } cases[] = {
        {"", false, false, "Vortelix"},
        {"", true, true, "Vortelix - paused, recording"},
        {"Rush To The Moon (rmx)", false, false, "Vortelix - Rush To The Moon (rmx)"},
        {"Rush To The Moon (rmx)", true, false, "Vortelix - Rush To The Moon (rmx) - paused"},
        {"Soft Touch", false, true, "Vortelix - Soft Touch - recording"},
        {"Soft Touch", true, true, "Vortelix - Soft Touch - paused, recording"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowTitleFor(c.song, c.paused, c.recording), c.title);
    }
}

// The track id ends in the song's row, so two listed songs never share one. Unlisted modules all
// get "other", and no module gives the NoTrack path that MPRIS reserves. Track number 0 covers
// everything that is not one of the twelve songs.
TEST(MediaPlayer, MetadataNamesEachSongApart) {
    const struct {
        const char* fileName;
        std::int64_t lengthUs;
        const char* trackId;
        const char* title;
        int trackNumber;
    } cases[] = {
        {"", 0, "/org/mpris/MediaPlayer2/TrackList/NoTrack", "", 0},
        {"NEWS.MOD", 9, "/org/vortelix/song/0", "", 0},
        {"FANFARE.MOD", 10, "/org/vortelix/song/1", "War : Fanfare For Us", 1},
        {"HUL.MOD", 11, "/org/vortelix/song/6", "Highway Underlined", 6},
        {"SOFT.MOD", 138'240'000, "/org/vortelix/song/12", "Soft Touch", 12},
        {"OTHER.MOD", 12, "/org/vortelix/song/other", "", 0},
    };
    for (const auto& c : cases) {
        const MprisTrack track = mprisTrackFor(songPlayingFor(c.fileName, c.lengthUs));
        EXPECT_EQ(track.trackId, c.trackId) << c.fileName;
        EXPECT_EQ(track.title, c.title) << c.fileName;
        EXPECT_EQ(track.trackNumber, c.trackNumber) << c.fileName;
        EXPECT_EQ(track.lengthUs, c.lengthUs) << c.fileName;
    }
}

// The pause is decided first: with no module at all, paused still gives "Paused" rather than
// "Stopped".
TEST(MediaPlayer, StatusIsThePauseOrWhetherASongPlays) {
    const struct {
        const char* fileName;
        bool paused;
        const char* status;
    } cases[] = {
        {"", false, "Stopped"},         {"", true, "Paused"},
        {"NEWS.MOD", false, "Playing"}, {"RUSH.MOD", false, "Playing"},
        {"RUSH.MOD", true, "Paused"},
    };
    for (const auto& c : cases) {
        // The status is a C string, so the characters are compared, not the pointers. The length
        // stays 1 throughout, as only the name and the pause vary here.
        EXPECT_STREQ(mprisPlaybackStatus(songPlayingFor(c.fileName, 1), c.paused), c.status)
            << c.fileName << (c.paused ? " paused" : "");
    }
}

} // namespace
