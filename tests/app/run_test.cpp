// Whole runs of the music disk through vortelix-sim on a fixture disk: one scripted run checked
// from many sides, then the ways a run can end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/exit_page.h"
#include "data/scroll_text.h"
#include "screen_dump.h"
#include "support/fixture_disk.h"
#include "support/sim_runner.h"

namespace {

using fixture::FixtureDisk;

// The last fade of the intro starts from a black screen at tick 773 and takes 255 steps: 773 + 255
// = 1028.
constexpr int kIntroFrames = 1028;
constexpr int kMainLoopStart = kIntroFrames; // the first pass runs right after this tick
// The length of one palette fade, in or out, at one step per frame.
constexpr int kFadeFrames = 255;

// The main loop's k-th pass (from 1) runs right after tick kMainLoopStart + k - 1, so what it
// draws shows in the dump of the tick after.
constexpr int dumpAfterStep(int step) {
    // Step 1 runs after tick 1028 and shows in dump 1029; step 50 shows in dump 1078.
    return kMainLoopStart + step;
}

// The cast matters for characters above 127: where char is signed they would otherwise reach the
// width lookup as negative numbers.
int textWidth(const char* text) {
    int width = 0;
    for (const char* c = text; *c; ++c) {
        width += fixture::textGlyphWidth(static_cast<std::uint8_t>(*c));
    }
    return width;
}

// Steps of the scroll machine at which line k's first character is typed.
int lineStart(int line) {
    int step = 50;
    for (int i = 0; i < line; ++i) {
        step += static_cast<int>(std::strlen(scrollLines[i])) + 222;
    }
    return step;
}

// A readout figure read back through the fixture's digit colours.
int readout(const ScreenDump& dump, int x) {
    // The fixture paints each digit in a colour of its own, rising by one per digit, so a single
    // pixel identifies it. Colours 6 and 4 above that of zero read as 64. A pixel that is no digit
    // gives a number that may lie outside 0 to 99, and the comparison then fails.
    int tens = dump.pixel(x + 1, 436) - fixture::readoutDigitColour(0);
    int units = dump.pixel(x + 16, 436) - fixture::readoutDigitColour(0);
    return tens * 10 + units;
}

// The main palette after the given number of steps of colour cycling. Only colours 80 to 88 move.
// They are nine, so nine rotations restore the start and 10 rotations equal 1.
std::vector<std::uint8_t> rotatedMainDac(int rotations) {
    std::vector<std::uint8_t> palette = fixture::mainPaletteBytes();
    for (int r = 0; r < rotations % 9; ++r) {
        // Moves one whole colour of three bytes: colour 81 goes to 80, 82 to 81 and so on, and the
        // old colour 80 ends up at 88.
        std::rotate(palette.begin() + 80 * 3, palette.begin() + 81 * 3, palette.begin() + 89 * 3);
    }
    return dacOf(palette);
}

// The DAC holds 6 bits per component, so 63 is full brightness. Colour 0 stays black and gives the
// screen its black background.
std::vector<std::uint8_t> whiteDac() {
    std::vector<std::uint8_t> dac(768, 63);
    dac[0] = dac[1] = dac[2] = 0;
    return dac;
}

// Pairs of tick and volume in trace order. Both ends of the range are included, so a caller that
// wants to leave out a song change has to start one tick after it.
std::vector<std::pair<int, int>> volumeEvents(const std::vector<TraceRecord>& trace, int from,
                                              int to) {
    std::vector<std::pair<int, int>> events;
    const std::string prefix = "deviceSetMasterVolume ";
    for (const TraceRecord& record : trace) {
        if (static_cast<int>(record.tick) >= from && static_cast<int>(record.tick) <= to &&
            record.event.rfind(prefix, 0) == 0) {
            events.emplace_back(static_cast<int>(record.tick),
                                std::stoi(record.event.substr(prefix.size())));
        }
    }
    return events;
}

// Matches the start of the event, so arguments are kept and a longer event name with the same
// beginning would be found too.
std::vector<TraceRecord> eventsNamed(const std::vector<TraceRecord>& trace,
                                     const std::string& name) {
    std::vector<TraceRecord> found;
    for (const TraceRecord& record : trace) {
        if (record.event.rfind(name, 0) == 0) {
            found.push_back(record);
        }
    }
    return found;
}

// The scripted run: keys after the scroll checks, Esc at kEscTick.
constexpr int kF3Tick = 2700;
constexpr int kF9Tick = 2720;
constexpr int kLeftTick = 2780;
constexpr int kRightTick = 2790;
constexpr int kEscTick = 2800;
// Three fades (main screen out, credits in, credits out) and 200 frames in which the credits
// stand: 2800 + 765 + 200 = 3765.
constexpr int kCreditsEnd = kEscTick + 3 * kFadeFrames + 200; // before the sound fade-out
// The sound fades for 128 more frames after the last picture fade, which gives 3765 + 128 = 3893.
constexpr int kExitTick = kCreditsEnd + 128;

// All tests of this fixture look at the results of one run, made once for the suite. They must
// only read the shared data, since a change would reach the tests that follow.
class ScriptedRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        disk = new FixtureDisk();
        const int line0Erase = lineStart(0) + static_cast<int>(std::strlen(scrollLines[0])) + 150;
        eraseStep = line0Erase;
        // A test can look only at ticks in this list; a new check on another tick needs its tick
        // added here.
        std::vector<int> ticks = {129,
                                  130,
                                  161,
                                  193,
                                  194,
                                  448,
                                  773,
                                  774,
                                  1028,
                                  1029,
                                  dumpAfterStep(49),
                                  dumpAfterStep(50),
                                  dumpAfterStep(line0Erase - 1),
                                  dumpAfterStep(line0Erase),
                                  dumpAfterStep(line0Erase + 22),
                                  dumpAfterStep(lineStart(5)),
                                  dumpAfterStep(lineStart(6) - 1),
                                  dumpAfterStep(lineStart(6)),
                                  kF3Tick - 1,
                                  kF3Tick + 1,
                                  kF9Tick + 1,
                                  2761,
                                  2771,
                                  kLeftTick + 2,
                                  kRightTick + 2,
                                  kEscTick - 1,
                                  kEscTick + 255,
                                  kEscTick + 256,
                                  kEscTick + 510,
                                  kCreditsEnd};
        std::vector<std::string> args = {"--trace", "trace.txt", "--text", "page.bin"};
        for (int tick : ticks) {
            // Each dump gets its tick in its file name, for example "129:d129.bin", which is how
            // the files are found again after the run.
            args.push_back("--dump");
            args.push_back(std::to_string(tick) + ":d" + std::to_string(tick) + ".bin");
        }
        // Scan codes in hex by tick. The release of a key is its press code plus 80, so 3D is
        // followed by BD. A tick can appear only once, because a map drops a second entry with the
        // same key; several bytes for one tick go into one string, as in "E0,4B". Esc is pressed
        // and never released.
        std::map<int, std::string> keys = {
            {kF3Tick, "3D"},      {kF3Tick + 1, "BD"},
            {2710, "3D"},         {2711, "BD"},
            {kF9Tick, "43"},      {kF9Tick + 1, "C3"},
            {2730, "4E"},         {2731, "CE"},
            {2740, "49"},         {2741, "C9"},
            {2750, "51"},         {2751, "D1"},
            {2752, "51"},         {2753, "D1"},
            {2754, "51"},         {2755, "D1"},
            {2756, "51"},         {2757, "D1"},
            {2758, "51"},         {2759, "D1"},
            {2760, "4A"},         {2761, "CA"},
            {2762, "4E"},         {2763, "CE"},
            {2764, "49"},         {2765, "C9"},
            {2766, "49"},         {2767, "C9"},
            {2768, "49"},         {2769, "C9"},
            {2770, "49"},         {2771, "C9"},
            {2772, "0D"},         {2773, "8D"},
            {2774, "0C"},         {2775, "8C"},
            {kLeftTick, "E0,4B"}, {kLeftTick + 1, "E0,CB"},
            {kRightTick, "4D"},   {kRightTick + 1, "CD"},
            {kEscTick, "01"},
        };
        // The map hands out its entries in rising order of tick, whatever their order above.
        for (const auto& [tick, bytes] : keys) {
            args.push_back("--key");
            args.push_back(std::to_string(tick) + ":" + bytes);
        }
        // The run has to finish first: the trace and the dumps read below are files it writes.
        result = new SimResult(runSim(disk->dir(), args));
        trace = new std::vector<TraceRecord>(parseTrace(readFile(disk->path("trace.txt"))));
        for (int tick : ticks) {
            dumps[tick] = readDump(disk->path("d" + std::to_string(tick) + ".bin"));
        }
    }
    static void TearDownTestSuite() {
        delete trace;
        delete result;
        delete disk;
        dumps.clear();
    }
    // An unlisted tick makes at() throw, while a listed dump that could not be read fails the
    // check here. The references stay valid until the suite is torn down, so a test may hold
    // several at once.
    static const ScreenDump& dump(int tick) {
        const ScreenDump& d = dumps.at(tick);
        EXPECT_TRUE(d.valid()) << "dump at " << tick;
        return d;
    }

    static FixtureDisk* disk;
    static SimResult* result;
    static std::vector<TraceRecord>* trace;
    static std::map<int, ScreenDump> dumps;
    static int eraseStep;
};

FixtureDisk* ScriptedRun::disk = nullptr;
SimResult* ScriptedRun::result = nullptr;
std::vector<TraceRecord>* ScriptedRun::trace = nullptr;
std::map<int, ScreenDump> ScriptedRun::dumps;
int ScriptedRun::eraseStep = 0;

TEST_F(ScriptedRun, EndsNormallyWithOnlyTheExitPage) {
    EXPECT_EQ(result->status, 0);
    EXPECT_EQ(result->err, "");
    EXPECT_EQ(result->out.find("Fatal Error"), std::string::npos);
    ASSERT_FALSE(trace->empty());
    // The exit tick confirms the sum of all phases after Esc, so a phase that is one frame longer
    // or shorter fails here.
    EXPECT_EQ(trace->back(), (TraceRecord{kExitTick, "exit 0"}));
    EXPECT_EQ(readBytes(disk->path("page.bin")),
              std::vector<std::uint8_t>(exitPage.begin(), exitPage.end()));
}

// Everything here happens at tick 0. Only the beginning of the trace is compared, and the size is
// checked first so that the range taken from it exists.
TEST_F(ScriptedRun, StartUpPlaysTheTuneSilently) {
    std::vector<TraceRecord> expected = {{0, "moduleLoad NEWS.MOD"}, {0, "modulePlay"}};
    for (int c = 0; c < fixture::kModuleChannels; ++c) {
        expected.push_back({0, "deviceSetPanning " + std::to_string(c) + " 0"});
    }
    expected.push_back({0, "deviceSetMasterVolume 0"});
    ASSERT_GE(trace->size(), expected.size());
    EXPECT_EQ(std::vector<TraceRecord>(trace->begin(), trace->begin() + expected.size()), expected);
}

TEST_F(ScriptedRun, IntroFadesTheSoundInOver129Frames) {
    std::vector<std::pair<int, int>> expected;
    expected.emplace_back(0, 0); // start-up's own
    // Integer division makes each volume last two frames: 0, 0, 1, 1 and so on up to 64 at tick
    // 128. Tick 0 therefore has two events, start-up's and the first of the fade.
    for (int i = 0; i <= 128; ++i) {
        expected.emplace_back(i, i / 2);
    }
    EXPECT_EQ(volumeEvents(*trace, 0, kIntroFrames), expected);
}

TEST_F(ScriptedRun, WipeCoversRows200To283ColumnByColumn) {
    // Before the wipe the screen is black and colours 1-255 are white.
    EXPECT_EQ(dump(129).dacBytes(), whiteDac());
    struct Stage {
        int tick;
        int columnsPerBand; // columns x with x % 64 below this are white
    };
    // The wipe adds one column per frame to each of the ten 64-pixel bands: none at tick 129, 32
    // at 161 and all 64 at 193.
    for (Stage stage : {Stage{129, 0}, Stage{130, 1}, Stage{161, 32}, Stage{193, 64}}) {
        const ScreenDump& d = dump(stage.tick);
        int wrong = 0;
        // Two rows above and below the bar are included, so a wipe that is too tall is noticed.
        // Wrong pixels are counted to give one failure per stage rather than one per pixel.
        for (int y = 198; y <= 285; ++y) {
            for (int x = 0; x < 640; ++x) {
                bool white = y >= 200 && y <= 283 && x % 64 < stage.columnsPerBand;
                wrong += d.pixel(x, y) != (white ? 255 : 0);
            }
        }
        EXPECT_EQ(wrong, 0) << "tick " << stage.tick;
    }
}

// The logo's pixels replace the white bar one tick after the wipe is complete. The fade from white
// then takes 255 steps, 193 + 255 = 448, and by 773 the screen has faded to black.
TEST_F(ScriptedRun, LogoShowsAsSilhouetteThenInItsColours) {
    const ScreenDump& first = dump(194);
    int wrong = 0;
    for (int y = 0; y < 84; ++y) {
        for (int x = 0; x < 640; ++x) {
            wrong += first.pixel(x, 200 + y) != fixture::logoPixel(x, y);
        }
    }
    EXPECT_EQ(wrong, 0);
    // One fade step after white: every colour but 0 is still (almost) white, so the logo's
    // pixels of colour 0 are black and all others white.
    for (int i = 1; i < 256; ++i) {
        EXPECT_GE(first.dac(i, 0), 62) << i;
    }
    EXPECT_EQ(dump(448).dacBytes(), dacOf(fixture::logoPaletteBytes()));
    EXPECT_EQ(dump(773).dacBytes(), std::vector<std::uint8_t>(768, 0));
}

TEST_F(ScriptedRun, MainScreenLayout) {
    const ScreenDump& d = dump(1029);
    // The palette is complete at tick 1028, but the readouts are first drawn by the pass that runs
    // after it, so the pixels are taken from dump 1029.
    EXPECT_EQ(dump(1028).dacBytes(), dacOf(fixture::mainPaletteBytes()));
    EXPECT_EQ(d.pixel(0, 0), 16);
    EXPECT_EQ(d.pixel(639, 370), 16);
    EXPECT_EQ(d.pixel(70, 20), fixture::kTitleColour);
    EXPECT_EQ(d.pixel(70 + fixture::kTitleWidth - 1, 20 + fixture::kTitleHeight - 1),
              fixture::kTitleColour);
    EXPECT_EQ(d.pixel(70 + fixture::kTitleWidth, 20), 16);
    struct Decoration {
        int index;
        std::vector<std::pair<int, int>> places;
    };
    const Decoration decorations[] = {
        {2, {{117, 293}, {200, 305}, {302, 326}, {416, 246}, {579, 85}}},
        {3, {{152, 332}, {248, 323}, {470, 234}, {575, 31}}},
        {0, {{519, 236}}},
        {1, {{11, 293}, {358, 294}, {508, 127}}},
    };
    for (const Decoration& decoration : decorations) {
        for (auto [x, y] : decoration.places) {
            // The decoration's top left pixel is transparent: its neighbour has the decoration's
            // colour while the corner still shows the background, 16.
            EXPECT_EQ(d.pixel(x + 1, y), fixture::decorationColour(decoration.index))
                << x << "," << y;
            EXPECT_EQ(d.pixel(x, y), 16) << "keyed corner " << x << "," << y;
        }
    }
    EXPECT_EQ(d.pixel(4, 375), fixture::kFrameColour);
    EXPECT_EQ(d.pixel(4 + fixture::kFrameWidth - 1, 375 + fixture::kFrameHeight - 1),
              fixture::kFrameColour);
    for (int row = 1; row <= 12; ++row) {
        // Two columns of six: buttons 1 to 6 at x 30 and 7 to 12 at x 320, 40 rows apart. Button 9
        // is therefore at x 320, y 100 + 40 * 2 = 180.
        int x = row <= 6 ? 30 : 320;
        int y = 100 + 40 * ((row - 1) % 6);
        EXPECT_EQ(d.pixel(x, y), fixture::buttonUpColour(row)) << "button " << row;
        EXPECT_EQ(d.pixel(x + fixture::kButtonWidth - 1, y + fixture::kButtonHeight - 1),
                  fixture::buttonUpColour(row));
        EXPECT_EQ(d.pixel(x + 50, y + 4), 80) << "title " << row; // its first glyph's top row
        EXPECT_EQ(d.pixel(x + 49, y + 4), 16) << "title " << row;
    }
    for (int labelX : {30, 225, 350, 473}) {
        EXPECT_EQ(d.pixel(labelX, 435), 80) << "label at " << labelX;
        EXPECT_EQ(d.pixel(labelX - 1, 435), 0) << "label at " << labelX;
    }
    // The tune has played through the intro: 0.12 s per row (speed 6 at 125 BPM).
    const int rowsPlayed = static_cast<int>(1028 / 59.94 / 0.12);
    // 1028 frames at 59.94 Hz are 17.15 seconds, or 142 whole rows. At 64 rows per pattern that is
    // position 142 / 64 + 1 = 3 and row 14. The row may be off by one, as the mixing and the
    // frames need not meet exactly.
    EXPECT_EQ(readout(d, 117), rowsPlayed / 64 + 1);          // position
    EXPECT_EQ(readout(d, 181), fixture::moduleSongLength(0)); // song length
    EXPECT_NEAR(readout(d, 306), rowsPlayed % 64, 1);         // division
    EXPECT_EQ(readout(d, 429), 64);                           // volume
    EXPECT_EQ(readout(d, 529), 0);                            // minutes
    EXPECT_EQ(readout(d, 573), 1028 * 100 / 5994);            // seconds since start-up
    // The main screen is drawn while the palette is black.
    EXPECT_EQ(dump(773).pixel(0, 0), 0);
    // One tick later the picture is there but the palette has taken only its first step from
    // black, so it is still practically invisible.
    EXPECT_EQ(dump(774).pixel(0, 0), 16);
    EXPECT_LE(dump(774).dac(16, 0), 1);
}

TEST_F(ScriptedRun, ScrollTextTypesLineZeroOnTheFiftiethStep) {
    EXPECT_EQ(dump(dumpAfterStep(49)).pixel(30, 395), fixture::kStripColour);
    const ScreenDump& typed = dump(dumpAfterStep(50));
    // The first glyph is in place and the spot for the second is still empty, which shows that one
    // step types one character.
    EXPECT_EQ(typed.pixel(30, 395), 80);
    EXPECT_EQ(typed.pixel(30 + fixture::textGlyphWidth(scrollLines[0][0]), 395),
              fixture::kStripColour);
    // One glyph, one rotation of colours 80-88.
    EXPECT_EQ(dump(dumpAfterStep(49)).dacBytes(), rotatedMainDac(0));
    EXPECT_EQ(typed.dacBytes(), rotatedMainDac(1));
}

TEST_F(ScriptedRun, EraseRunIsCursorXLongOneRowPerStep) {
    // The cursor's position on the screen, not the width of the text. The erase uses it as a
    // length starting at x 30: a text 200 pixels wide ends at 229, the cursor is at 230, and the
    // run covers 30 to 259.
    const int cursorX = 30 + textWidth(scrollLines[0]);
    const ScreenDump& before = dump(dumpAfterStep(eraseStep - 1));
    const ScreenDump& first = dump(dumpAfterStep(eraseStep));
    const ScreenDump& last = dump(dumpAfterStep(eraseStep + 22));
    EXPECT_EQ(before.pixel(30, 395), 80) << "the line stands until the erase";
    for (int x = 30; x < 30 + cursorX; ++x) {
        ASSERT_EQ(first.pixel(x, 395), 1) << x;
    }
    // 30 pixels past the text, and no further.
    EXPECT_EQ(first.pixel(30 + cursorX, 395), fixture::kStripColour);
    EXPECT_EQ(first.pixel(30, 396), 81) << "only the top row on the first step";
    // The 23 rows of the strip, 395 to 417, go one per step, from eraseStep to eraseStep + 22. The
    // row below belongs to the frame and must survive.
    for (int y = 395; y <= 417; ++y) {
        EXPECT_EQ(last.pixel(30, y), 1) << y;
        EXPECT_EQ(last.pixel(30 + cursorX - 1, y), 1) << y;
    }
    EXPECT_EQ(last.pixel(30, 418), fixture::kFrameColour);
}

TEST_F(ScriptedRun, BlankLineTakesItsTurnWithoutCycling) {
    int typedBefore = 0;
    for (int i = 0; i < 5; ++i) {
        typedBefore += static_cast<int>(std::strlen(scrollLines[i]));
    }
    ASSERT_EQ(std::strlen(scrollLines[5]), 0u);
    EXPECT_EQ(dump(dumpAfterStep(lineStart(5))).dacBytes(), rotatedMainDac(typedBefore));
    const ScreenDump& waiting = dump(dumpAfterStep(lineStart(6) - 1));
    EXPECT_EQ(waiting.dacBytes(), rotatedMainDac(typedBefore));
    // Still the colour left by the erasing of an earlier line, since the blank line draws nothing
    // over it.
    EXPECT_EQ(waiting.pixel(30, 395), 1);
    // Line 6 begins 222 steps after the blank line.
    const ScreenDump& next = dump(dumpAfterStep(lineStart(6)));
    EXPECT_EQ(next.pixel(30, 395), 80);
    EXPECT_EQ(next.dacBytes(), rotatedMainDac(typedBefore + 1));
}

TEST_F(ScriptedRun, F3ThenF9SwitchSongs) {
    std::vector<TraceRecord> loads = eventsNamed(*trace, "moduleLoad");
    ASSERT_EQ(loads.size(), 3u) << "start-up, F3 and F9; the second F3 does nothing";
    EXPECT_EQ(loads[1], (TraceRecord{kF3Tick, "moduleLoad RUSH.MOD"}));
    EXPECT_EQ(loads[2], (TraceRecord{kF9Tick, "moduleLoad RUN.MOD"}));
    std::vector<TraceRecord> stops = eventsNamed(*trace, "moduleStop");
    ASSERT_GE(stops.size(), 2u);
    EXPECT_EQ(stops[0].tick, static_cast<std::uint64_t>(kF3Tick));
    EXPECT_EQ(stops[1].tick, static_cast<std::uint64_t>(kF9Tick));

    const ScreenDump& beforeF3 = dump(kF3Tick - 1);
    EXPECT_EQ(beforeF3.pixel(30, 180), fixture::buttonUpColour(3));
    // Dump 2699 shows what the pass after tick 2698 drew: 269800 / 5994 = 45 seconds since
    // start-up. The refresh rate is scaled by 100 to keep the sum in integers.
    EXPECT_EQ(readout(beforeF3, 529) * 60 + readout(beforeF3, 573), (kF3Tick - 2) * 100 / 5994);
    const ScreenDump& afterF3 = dump(kF3Tick + 1);
    // The pass after tick 2700 both loads the song and redraws the button, so dump 2701 shows it
    // pressed.
    EXPECT_EQ(afterF3.pixel(30, 180), fixture::buttonDownColour(3));
    EXPECT_EQ(readout(afterF3, 181), fixture::moduleSongLength(3));
    const ScreenDump& afterF9 = dump(kF9Tick + 1);
    // A change has to release the old button as well as press the new one; 3 and 9 share the row
    // at y 180.
    EXPECT_EQ(afterF9.pixel(30, 180), fixture::buttonUpColour(3));
    EXPECT_EQ(afterF9.pixel(320, 180), fixture::buttonDownColour(9));
    EXPECT_EQ(readout(afterF9, 181), fixture::moduleSongLength(9));
    EXPECT_EQ(readout(afterF9, 117), 1);
    EXPECT_EQ(readout(afterF9, 529), 0);
    EXPECT_EQ(readout(afterF9, 573), 0) << "elapsed time restarts at the change";
}

TEST_F(ScriptedRun, VolumeKeysAtTheirLimits) {
    // Keypad + at 64 (2730) and keypad - at 0 (2760) send nothing, but Page Up at 64 (2740) and
    // Page Down at 0 (2758) send the limit again. Page keys move by 16, so 49 + 16 stops at 64.
    // The main keyboard's keys at 2772 and 2774 leave no event.
    const std::vector<std::pair<int, int>> expected = {
        {2740, 64}, {2750, 48}, {2752, 32}, {2754, 16}, {2756, 0},  {2758, 0},
        {2762, 1},  {2764, 17}, {2766, 33}, {2768, 49}, {2770, 64},
    };
    EXPECT_EQ(volumeEvents(*trace, kF9Tick + 1, kEscTick - 1), expected);
    EXPECT_EQ(readout(dump(2761), 429), 0);
    EXPECT_EQ(readout(dump(2771), 429), 64);
}

// The program passes positions on without limiting them. Left on the first position asks for -1
// and the readout then shows the last; Right from there asks for the song's length and comes back
// to 1. The readout counts from 1, the call from 0. Left is sent with the E0 prefix and Right
// without, and both work.
TEST_F(ScriptedRun, PositionKeysWrapThroughTheKit) {
    std::vector<TraceRecord> moves = eventsNamed(*trace, "playerSetPosition");
    const std::vector<TraceRecord> expected = {
        {kLeftTick, "playerSetPosition -1"},
        {kRightTick, "playerSetPosition " + std::to_string(fixture::moduleSongLength(9))},
    };
    EXPECT_EQ(moves, expected);
    EXPECT_EQ(readout(dump(kLeftTick + 2), 117), fixture::moduleSongLength(9));
    EXPECT_EQ(readout(dump(kRightTick + 2), 117), 1);
}

TEST_F(ScriptedRun, ClosingCreditsAndSoundFadeOut) {
    EXPECT_EQ(dump(kEscTick + 255).dacBytes(), std::vector<std::uint8_t>(768, 0));
    // The first step of the fade-in: the credits have replaced the main screen, which was cleared
    // while the palette was black.
    const ScreenDump& credits = dump(kEscTick + 256);
    EXPECT_EQ(credits.pixel(63, 60), 80);
    EXPECT_EQ(credits.pixel(62, 60), 0);
    EXPECT_EQ(credits.pixel(245, 400), 80);
    EXPECT_EQ(credits.pixel(30, 180), 0) << "the screen was cleared";
    // Faded in to the main colours as the scroll text's cycling left them.
    EXPECT_EQ(dump(kEscTick + 510).dacBytes(), dump(kEscTick - 1).dacBytes());
    EXPECT_EQ(dump(kCreditsEnd).dacBytes(), std::vector<std::uint8_t>(768, 0));
    std::vector<std::pair<int, int>> expected;
    // The first volume is 64 at kCreditsEnd and the last is 1 / 2 = 0 at kCreditsEnd + 127, one
    // tick before the exit.
    for (int n = 128; n >= 1; --n) {
        expected.emplace_back(kCreditsEnd + 128 - n, n / 2);
    }
    EXPECT_EQ(volumeEvents(*trace, kEscTick, kExitTick), expected);
    EXPECT_EQ(eventsNamed(*trace, "moduleStop").back().tick, static_cast<std::uint64_t>(kExitTick));
}

// The console form of the page when standard output is not a terminal: 25 lines of UTF-8 with
// the colours as SGR codes.
TEST_F(ScriptedRun, ConsoleShowsThePage) {
    std::string plain;
    for (std::size_t i = 0; i < result->out.size(); ++i) {
        if (result->out[i] == '\x1b') {
            // Skips one colour code up to its closing m. The bound ends the loop on a code that is
            // cut off. The outer loop's increment then steps over the m.
            while (i < result->out.size() && result->out[i] != 'm') {
                ++i;
            }
            continue;
        }
        plain += result->out[i];
    }
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 25);
    // These three bytes are the UTF-8 form of U+2588, and searching backwards from 0 matches only
    // at the very start.
    EXPECT_EQ(plain.rfind("\xE2\x96\x88", 0), 0u) << "the banner's full blocks lead";
    EXPECT_NE(plain.find("Kaldora"), std::string::npos);
    EXPECT_NE(plain.find("zefyr@kaldora.example.org"), std::string::npos);
    EXPECT_NE(result->out.find("\x1b["), std::string::npos);
}

// Whatever phase the window closes in, the run finishes its phases at once and ends normally.
TEST(WindowClose, DuringTheIntroEndsThroughTheCredits) {
    FixtureDisk disk;
    SimResult run = runSim(disk.dir(), {"--frames", "500", "--trace", "t.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Fatal Error"), std::string::npos);
    std::vector<TraceRecord> trace = parseTrace(readFile(disk.path("t.txt")));
    ASSERT_FALSE(trace.empty());
    // The intro keeps its full length although the close comes at 500, and the credits follow
    // directly: 1028 + 765 + 200 + 128 = 2121.
    EXPECT_EQ(trace.back(), (TraceRecord{kIntroFrames + 3 * kFadeFrames + 200 + 128, "exit 0"}));
    // Closing the window arrives as the press code of Esc, so it takes the same way out as the
    // key.
    EXPECT_EQ(eventsNamed(trace, "key"), (std::vector<TraceRecord>{{500, "key 01"}}));
}

// The intro reads no key, but the handler keeps recording: a tapped key leaves only its break
// code, a held one is acted on in the main loop's first pass.
TEST(KeysDuringTheIntro, OnlyAHeldKeyCountsAtTheFirstPass) {
    FixtureDisk disk;
    // F1 is pressed and released at 300, F3 pressed at 400 and not released. The last byte
    // recorded is therefore F3's press code, and the first pass loads its song at tick 1028. The
    // window closes ten ticks later.
    SimResult run = runSim(disk.dir(), {"--key", "300:3B,BB", "--key", "400:3D", "--frames",
                                        std::to_string(kIntroFrames + 10), "--trace", "t.txt"});
    EXPECT_EQ(run.status, 0);
    std::vector<TraceRecord> loads =
        eventsNamed(parseTrace(readFile(disk.path("t.txt"))), "moduleLoad");
    EXPECT_EQ(loads, (std::vector<TraceRecord>{{0, "moduleLoad NEWS.MOD"},
                                               {kIntroFrames, "moduleLoad RUSH.MOD"}}));
}

} // namespace
