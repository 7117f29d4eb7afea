// The fixed tables: song table, scroll text, credits and the exit page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "data/credits.h"
#include "data/exit_page.h"
#include "data/scroll_text.h"
#include "data/song_table.h"
#include "libwriter.h"

namespace {

// Turns the text codes for digits back into ASCII, so 0xC9 becomes '1', and leaves other bytes
// alone. The cast to unsigned is needed because a plain char may be signed, and 0xC9 would then be
// negative and miss the range.
std::string decoded(const char* text) {
    std::string s;
    for (const char* c = text; *c != 0; ++c) {
        auto byte = static_cast<unsigned char>(*c);
        s += (byte >= 0xC8 && byte <= 0xD1) ? static_cast<char>('0' + byte - 0xC8) : *c;
    }
    return s;
}

// The table is compared with a copy written out by hand, so a change to a song, place or file name
// has to be made in both. Row 0 has no title and no buttons: EXPECT_STREQ takes two null pointers
// as equal and a null against any string as different, so the nulls are checked too.
TEST(SongTable, RowsAsTabled) {
    struct Row {
        int buttonX, buttonY, titleX, titleY;
        const char* title;
        const char* file;
        const char* up;
        const char* down;
    };
    const Row expected[kSongCount] = {
        {0, 0, 0, 0, nullptr, "NEWS.MOD", nullptr, nullptr},
        {30, 100, 80, 104, "War : Fanfare For Us", "FANFARE.MOD", "F1UP.GFX", "F1DN.GFX"},
        {30, 140, 80, 144, "Junk And Funk : Part I", "FUNK.MOD", "F2UP.GFX", "F2DN.GFX"},
        {30, 180, 80, 184, "Rush To The Moon (rmx)", "RUSH.MOD", "F3UP.GFX", "F3DN.GFX"},
        {30, 220, 80, 224, "Virtual Snow Balls", "SNOW.MOD", "F4UP.GFX", "F4DN.GFX"},
        {30, 260, 80, 264, "Space Halberd", "HALBERD.MOD", "F5UP.GFX", "F5DN.GFX"},
        {30, 300, 80, 304, "Highway Underlined", "HUL.MOD", "F6UP.GFX", "F6DN.GFX"},
        {320, 100, 370, 104, "Bad Mistake", "MISTAKE.MOD", "F7UP.GFX", "F7DN.GFX"},
        {320, 140, 370, 144, "Holidays In Zedozav", "ZEDOZAV.MOD", "F8UP.GFX", "F8DN.GFX"},
        {320, 180, 370, 184, "Run For Life", "RUN.MOD", "F9UP.GFX", "F9DN.GFX"},
        {320, 220, 370, 224, "A Source Of Light", "SOURCE.MOD", "F10UP.GFX", "F10DN.GFX"},
        {320, 260, 370, 264, "Strange Situation", "STRANGE.MOD", "F11UP.GFX", "F11DN.GFX"},
        {320, 300, 370, 304, "Soft Touch", "SOFT.MOD", "F12UP.GFX", "F12DN.GFX"},
    };
    for (int row = 0; row < kSongCount; ++row) {
        // Adds the row number to each failure below, which would otherwise show only the two
        // values.
        SCOPED_TRACE(row);
        const SongEntry& song = songTable[row];
        EXPECT_EQ(song.buttonX, expected[row].buttonX);
        EXPECT_EQ(song.buttonY, expected[row].buttonY);
        EXPECT_EQ(song.titleX, expected[row].titleX);
        EXPECT_EQ(song.titleY, expected[row].titleY);
        EXPECT_STREQ(song.title, expected[row].title);
        EXPECT_STREQ(song.fileName, expected[row].file);
        EXPECT_STREQ(songButtonMembers[row].up, expected[row].up);
        EXPECT_STREQ(songButtonMembers[row].down, expected[row].down);
    }
}

// The codes stand in key order, F1 to F12, so the one at index row - 1 must give that row. F11 and
// F12 do not follow on from F10 on a PC keyboard, which is why the list jumps from 0x44 to 0x57.
TEST(SongTable, FunctionKeyRows) {
    const int expected[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
    std::set<int> keys(std::begin(expected), std::end(expected));
    for (int row = 1; row <= 12; ++row) {
        EXPECT_EQ(songRowForScanCode(static_cast<std::uint8_t>(expected[row - 1])), row);
    }
    // The remaining byte values must all give 0. That includes the release codes, such as 0xBB for
    // F1, so letting go of a key selects no song.
    for (int code = 0; code < 256; ++code) {
        if (keys.count(code) == 0) {
            EXPECT_EQ(songRowForScanCode(static_cast<std::uint8_t>(code)), 0) << code;
        }
    }
}

// Pins which lines are empty and the wording of selected lines. Line numbers count from 0.
TEST(ScrollText, QuotedLinesAndBlanks) {
    const std::set<int> blanks = {5, 9, 12, 19, 25, 27, 30, 33, 35, 42, 46, 54, 61, 65};
    struct Quoted {
        int line;
        const char* text;
    };
    const Quoted quoted[] = {
        {0, "Welcome to Vortelix!!! The first music disk by Kaldora!"},
        {1, "Press the keys from F1 to F12 to switch between the songs."},
        {2, "Press left or right arrow key to change pattern position."},
        {3, "Press +, -, PgUp or PgDn on keypad to change volume."},
        {4, "Press ESC to quit."},
        {6, "This muzic disk was coded and designed in a great hurry,"},
        {7, "during the hottest days of August (ice-creams rule!),"},
        {11, "the 8th song of this great muzic disk... =-)"},
        {13, "Uh, we were going to forget the credits!"},
        {17, "Music replayer : MIDAS Sound System."},
        {20, "And now it is time for some trivialities..."},
        {34, "Now it's time to greet someone..."},
        {37, "and in particular to the following groups :"},
        {43, "Our greetz also go to the following groups :"},
    };
    // The first check works both ways: a line in the set must be empty, and a line outside it must
    // not be.
    for (int i = 0; i < kScrollLineCount; ++i) {
        EXPECT_EQ(std::strlen(scrollLines[i]) == 0, blanks.count(i) == 1) << "line " << i;
        EXPECT_LE(std::strlen(scrollLines[i]), 64u) << "line " << i;
    }
    // The expected texts use ASCII digits while the table holds digit codes, so the lines are
    // decoded before comparing: 'F' followed by 0xC9 reads as "F1".
    for (const Quoted& q : quoted) {
        EXPECT_EQ(decoded(scrollLines[q.line]), q.text) << "line " << q.line;
    }
}

// Digits are the text codes 0xC8 + d, never ASCII; every other byte is in the font's set.
TEST(ScrollText, CodesInTheFontSet) {
    // ASCII digits are deliberately absent here and from the ranges below, so a '1' typed straight
    // into a text fails, while 0xC9 passes.
    const std::string allowed = " !#$&'()+,-./:=?|}~";
    auto check = [&](const char* text, const std::string& where) {
        for (const char* c = text; *c != 0; ++c) {
            auto byte = static_cast<unsigned char>(*c);
            bool ok = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= 0xC8 && byte <= 0xD1) || allowed.find(*c) != std::string::npos;
            EXPECT_TRUE(ok) << where << ": code " << static_cast<int>(byte);
        }
    };
    for (int i = 0; i < kScrollLineCount; ++i) {
        check(scrollLines[i], "line " + std::to_string(i));
    }
    for (const CreditLine& line : creditLines) {
        check(line.text, "credit");
    }
    // Starts at 1 because the title of row 0 is null, and check reads through the pointer it gets.
    for (int row = 1; row < kSongCount; ++row) {
        check(songTable[row].title, "title");
    }
}

// Works on the raw codes, without decoding. The helper asks only that each code occurs somewhere
// in the line, not in which order or how often.
TEST(ScrollText, DigitsWhereTheRolesPutThem) {
    auto holds = [](int line, std::initializer_list<unsigned char> codes) {
        std::string text = scrollLines[line];
        for (unsigned char code : codes) {
            EXPECT_NE(text.find(static_cast<char>(code)), std::string::npos)
                << "line " << line << " lacks code " << static_cast<int>(code);
        }
    };
    std::string digits;
    for (const char* c = scrollLines[1]; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0xC8) {
            digits += *c;
        }
    }
    EXPECT_EQ(digits, "\xC9\xC9\xCA");
    // 0xD0 is the digit 8, as in "the 8th song"; on the next lines the codes stand for 1 and 2,
    // then 6 and 4.
    holds(11, {0xD0});
    holds(44, {0xC9, 0xCA});
    holds(63, {0xCE, 0xCC});
    EXPECT_NE(std::string(scrollLines[60]).find('}'), std::string::npos);
    // A single digit code anywhere in the line is enough, so the test does not depend on which
    // year is given.
    for (const char* text : {creditLines[8].text}) {
        bool digit = false;
        for (const char* c = text; *c; ++c) {
            digit |=
                static_cast<unsigned char>(*c) >= 0xC8 && static_cast<unsigned char>(*c) <= 0xD1;
        }
        EXPECT_TRUE(digit) << "the closing credit line gives the year";
    }
}

// The places are x, y pairs in the order of the lines. Texts are compared for five of the lines;
// for the others only the place is fixed here.
TEST(Credits, FixedPlacesAndQuotedLines) {
    const int places[kCreditLineCount][2] = {{63, 60},   {233, 85},  {249, 150},
                                             {234, 175}, {281, 225}, {289, 250},
                                             {287, 300}, {288, 325}, {245, 400}};
    for (int i = 0; i < kCreditLineCount; ++i) {
        EXPECT_EQ(creditLines[i].x, places[i][0]);
        EXPECT_EQ(creditLines[i].y, places[i][1]);
    }
    EXPECT_STREQ(creditLines[0].text, "We hope you have enjoyed this little Kaldora production");
    EXPECT_STREQ(creditLines[1].text, "brought to you by :");
    EXPECT_STREQ(creditLines[3].text, "(coding and design)");
    EXPECT_STREQ(creditLines[5].text, "(logos)");
    EXPECT_STREQ(creditLines[7].text, "(music)");
}

// The exit page is laid out like text memory: 80 cells a row, each a character byte followed by
// its attribute. Row 4, column 0 is cell 320, so its character is byte 640 and its attribute byte
// 641.
std::uint8_t character(int row, int column) {
    return exitPage[(row * 80 + column) * 2];
}
std::uint8_t attribute(int row, int column) {
    return exitPage[(row * 80 + column) * 2 + 1];
}
// Gives the row's characters as a string of 80 bytes, still in code page 437, so line-drawing
// characters have to be searched for by code, such as '\xC4'.
std::string rowText(int row) {
    std::string s;
    for (int column = 0; column < 80; ++column) {
        s += static_cast<char>(character(row, column));
    }
    return s;
}

// The attributes are gathered in a set first, so a wrong one is reported once and not for each
// cell that has it. The check runs one way: an allowed attribute that no cell uses does not fail.
TEST(ExitPage, OnlyItsSevenAttributes) {
    const std::set<int> allowed = {0x1B, 0x01, 0x0F, 0x09, 0x0B, 0x08, 0x00};
    std::set<int> used;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            used.insert(attribute(row, column));
        }
    }
    for (int a : used) {
        EXPECT_EQ(allowed.count(a), 1u) << std::hex << a;
    }
}

// The banner's letters are built from the full block 0xDB and the half blocks 0xDC (lower) and
// 0xDF (upper), over rows 0 to 3. Row 4 is the edge beneath them, upper half blocks in a single
// attribute from side to side.
TEST(ExitPage, BannerAndItsEdge) {
    int letterCells = 0;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 80; ++column) {
            std::uint8_t c = character(row, column);
            std::uint8_t a = attribute(row, column);
            EXPECT_TRUE(a == 0x1B || a == 0x01) << row << "," << column;
            EXPECT_TRUE(c == 0xDB || c == 0xDC || c == 0xDF || c == ' ') << row << "," << column;
            // Adds 1 for a cell that is in the letters' attribute and not a space, and 0
            // otherwise. Without this count a banner of nothing but spaces would pass the two
            // checks above.
            letterCells += a == 0x1B && c != ' ';
        }
    }
    EXPECT_GT(letterCells, 7 * 8); // seven letters of blocks
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(character(4, column), 0xDF);
        EXPECT_EQ(attribute(4, column), 0x01);
    }
}

// Rows are numbered from 0 in the code but from 1 in the failure messages, hence the + 1 in each
// of them.
TEST(ExitPage, RowsByRole) {
    for (int blank : {10, 17, 20, 23, 24}) {
        for (int column = 0; column < 80; ++column) {
            EXPECT_EQ(character(blank, column), ' ') << "row " << blank + 1;
            EXPECT_EQ(attribute(blank, column), 0x0F) << "row " << blank + 1;
        }
    }
    // A heading has 28 line characters within its first 30 columns and 28 within its last 30. The
    // 20 columns between, 30 to 49, are not counted, which leaves the heading's words free to
    // change.
    for (int heading : {5, 11}) {
        std::string text = rowText(heading);
        EXPECT_EQ(std::count(text.begin(), text.begin() + 30, '\xC4'), 28) << "row " << heading + 1;
        EXPECT_EQ(std::count(text.begin() + 50, text.end(), '\xC4'), 28) << "row " << heading + 1;
    }
    EXPECT_NE(rowText(5).find("Kaldora"), std::string::npos);
    // The role names end at one colon column.
    std::size_t colon = rowText(6).find(" : ");
    for (int row = 6; row <= 9; ++row) {
        EXPECT_EQ(rowText(row).find(" : "), colon) << "row " << row + 1;
    }
    // Each of these rows must contain a name under one of two reserved domains.
    for (int row = 12; row <= 16; ++row) {
        std::string text = rowText(row);
        EXPECT_TRUE(text.find(".example.org") != std::string::npos ||
                    text.find(".invalid") != std::string::npos)
            << "row " << row + 1;
    }
    EXPECT_NE(rowText(19).find("example.org"), std::string::npos);
    EXPECT_NE(rowText(22).find("555"), std::string::npos);
}

// Each line with its erase run (30 pixels past the text) inside the 640-pixel row, measured
// with the demo disk's own font when the build has made it.
TEST(ScrollText, FitsTheStripWithTheDemoFont) {
    // The macro is a string literal, joined with the path after it at compile time. Without a demo
    // disk the test is skipped, not failed, as the font's widths cannot be known.
    std::filesystem::path library = VORTELIX_DEMO_DISK "/VORTELIX.GFX";
    if (!std::filesystem::exists(library)) {
        GTEST_SKIP() << "no demo disk at " << library;
    }
    libwriter::Library lib = libwriter::readLibrary(library.string());
    const libwriter::Entry* entry = libwriter::findEntry(lib, "FONT.FNT");
    // Has to be an ASSERT: the entry is dereferenced just below, so the test must stop here if the
    // font is not in the library.
    ASSERT_NE(entry, nullptr);
    // A code without a glyph keeps width 0 and would only make its line look narrower. That is why
    // present is tracked separately and checked for each character of the scroll lines.
    int widths[256] = {};
    bool present[256] = {};
    for (const libwriter::Glyph& glyph :
         libwriter::decodeFont(libwriter::memberBytes(lib, *entry))) {
        widths[glyph.code] = glyph.width;
        present[glyph.code] = true;
        EXPECT_LE(glyph.height, 23)
            << "glyph " << static_cast<int>(glyph.code) << " taller than the strip";
    }
    for (int i = 0; i < kScrollLineCount; ++i) {
        int width = 0;
        for (const char* c = scrollLines[i]; *c; ++c) {
            auto code = static_cast<unsigned char>(*c);
            EXPECT_TRUE(present[code]) << "line " << i << " code " << static_cast<int>(code);
            width += widths[code];
        }
        // The text starts at x 30 and the erase run takes 30 pixels after it, so a line may be at
        // most 580 pixels wide: 30 + 580 + 30 is exactly 640, and 581 fails.
        int cursorX = 30 + width;
        EXPECT_LE(30 + cursorX, 640) << "line " << i << " is " << width << " px";
    }
    // Credit lines have no erase run and start at their own x, so the limit differs by line. The
    // first one, at x 63, has 577 pixels.
    for (const CreditLine& line : creditLines) {
        int width = 0;
        for (const char* c = line.text; *c; ++c) {
            width += widths[static_cast<unsigned char>(*c)];
        }
        EXPECT_LE(line.x + width, 640) << line.text;
    }
}

// On the demo disk's main screen no pixel of a decoration, drawn keyed on the backdrop at each
// of its places, lands on the screen's edge or within 2 pixels of a song title's text, a button
// (up or down), the panel or the title picture.
TEST(MainScreen, TheDemoDecorationsKeepClearOfTheTextButtonsAndPanel) {
    // The test turns everything that must stay clear into boxes, then walks each decoration's
    // pixels at each of its places and compares them with every box. As above, it is skipped where
    // there is no demo disk.
    std::filesystem::path library = VORTELIX_DEMO_DISK "/VORTELIX.GFX";
    if (!std::filesystem::exists(library)) {
        GTEST_SKIP() << "no demo disk at " << library;
    }
    constexpr int kMargin = 2;
    constexpr std::uint8_t kBackdrop = 16;
    const libwriter::Library lib = libwriter::readLibrary(library.string());
    // A missing picture is reported and replaced by an empty one, so the lookup never dereferences
    // null. ASSERT_NE cannot be used in here, since it needs a function that returns nothing.
    const auto picture = [&](const char* name) {
        const libwriter::Entry* entry = libwriter::findEntry(lib, name);
        EXPECT_NE(entry, nullptr) << name;
        return entry != nullptr ? libwriter::decodePicture(lib, *entry) : libwriter::Picture{};
    };
    const libwriter::Entry* fontEntry = libwriter::findEntry(lib, "FONT.FNT");
    ASSERT_NE(fontEntry, nullptr);
    int widths[256] = {};
    int textHeight = 0;
    for (const libwriter::Glyph& glyph : libwriter::decodeFont(lib, *fontEntry)) {
        widths[glyph.code] = glyph.width;
        // The tallest glyph in the font gives the height for all titles, so a title's box covers
        // its text whichever letters it has.
        textHeight = std::max<int>(textHeight, glyph.height);
    }
    struct Box {
        std::string what;
        int left, top, width, height;
    };
    std::vector<Box> boxes;
    const libwriter::Picture title = picture("VORTELIX.GFX");
    boxes.push_back({"the title", kTitleImageX, kTitleImageY, title.width, title.height});
    const libwriter::Picture frame = picture("FRAME.GFX");
    boxes.push_back({"the panel", kFrameImageX, kFrameImageY, frame.width, frame.height});
    // Row 0 has neither title nor buttons, only null pointers, so it is left out. Both button
    // pictures get a box because their sizes may differ.
    for (int row = 1; row < kSongCount; ++row) {
        const SongEntry& song = songTable[row];
        for (const char* button : {songButtonMembers[row].up, songButtonMembers[row].down}) {
            const libwriter::Picture p = picture(button);
            boxes.push_back({button, song.buttonX, song.buttonY, p.width, p.height});
        }
        // The title's width is the sum of its glyph widths, the same measure the scroll text test
        // uses.
        int width = 0;
        for (const char* c = song.title; *c != 0; ++c) {
            width += widths[static_cast<unsigned char>(*c)];
        }
        boxes.push_back({song.title, song.titleX, song.titleY, width, textHeight});
    }
    struct Decoration {
        const char* member;
        std::vector<DecorationPlace> places;
    };
    const Decoration decorations[] = {
        {"CLW.GFX", {std::begin(kClwPlaces), std::end(kClwPlaces)}},
        {"CCLW.GFX", {std::begin(kCclwPlaces), std::end(kCclwPlaces)}},
        {"CBW.GFX", {std::begin(kCbwPlaces), std::end(kCbwPlaces)}},
        {"CCBW.GFX", {std::begin(kCcbwPlaces), std::end(kCcbwPlaces)}},
    };
    for (const Decoration& decoration : decorations) {
        const libwriter::Picture p = picture(decoration.member);
        // Counts the pixels that are really drawn, over all places. A picture that is missing or
        // all backdrop would pass the clearance checks without testing anything; the check after
        // the loops catches that.
        int ink = 0;
        for (const DecorationPlace& place : decoration.places) {
            for (int y = 0; y < p.height; ++y) {
                for (int x = 0; x < p.width; ++x) {
                    // Pixels are stored row by row, one byte each. Those in the backdrop colour
                    // are not drawn, so they may overlap a box: it is the shape that has to keep
                    // clear, not its rectangle.
                    if (p.pixels[static_cast<std::size_t>(y) * p.width + x] == kBackdrop) {
                        continue;
                    }
                    ++ink;
                    const int sx = place.x + x, sy = place.y + y;
                    // An ASSERT ends the test at the first bad pixel; an EXPECT could report
                    // thousands for one misplaced decoration.
                    ASSERT_TRUE(sx < 640 && sy < 480)
                        << decoration.member << " at " << place.x << "," << place.y;
                    for (const Box& box : boxes) {
                        // The box is widened by the margin on all four sides, and its far edges
                        // are exclusive. For left 30 and width 20 the columns 28 to 51 count as
                        // near, while 27 and 52 are clear.
                        const bool near =
                            sx >= box.left - kMargin && sx < box.left + box.width + kMargin &&
                            sy >= box.top - kMargin && sy < box.top + box.height + kMargin;
                        ASSERT_FALSE(near)
                            << decoration.member << " drawn at " << place.x << "," << place.y
                            << " has a pixel at " << sx << "," << sy << " by " << box.what;
                    }
                }
            }
        }
        EXPECT_GT(ink, 0) << decoration.member << " shows nothing";
    }
}

} // namespace
