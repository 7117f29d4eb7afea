#pragma once
// The pieces of the demo disk: each draws at full quality, fits its own palette range and
// returns palette-indexed pictures.
#include <map>
#include <string>
#include <vector>

#include "data/song_table.h"
#include "picture.h"
#include "type.h"

// The faces the pieces draw with; main owns them.
struct Typefaces {
    Typeface* display = nullptr; // heavy face for the title and the group logo
    Typeface* text = nullptr;    // the bitmap font and the button labels
};

// Where MDISK.PAL's colours go (the palette plan of the main screen).
constexpr int kBlack = 0;
constexpr int kStripColour = 1;
constexpr int kSteelFirst = 2, kSteelLast = 15;
constexpr int kBackdrop = 16;
constexpr int kTitleFirst = 17, kTitleLast = 63;
constexpr int kSwirlFirst = 64, kSwirlLast = 79;
constexpr int kRampFirst = 80, kRampLast = 88;
constexpr int kLcdFirst = 89, kLcdLast = 95;
constexpr int kButtonUpFirst = 96, kButtonUpLast = 127;
constexpr int kButtonDownFirst = 128, kButtonDownLast = 159;
constexpr int kPanelFirst = 160, kPanelLast = 223;
constexpr int kTitleExtraFirst = 224, kTitleExtraLast = 254;
constexpr int kWhite = 255;

// Where the program draws things on the 640x480 main screen: the song table's layout.
constexpr int kPanelX = kFrameImageX, kPanelY = kFrameImageY;

struct NamedPicture {
    std::string name;
    Picture picture;
};

// Fixed entries of the main palette: black, the strip, the backdrop, text ramp, LCD, white.
void planMainPalette(ColourTable& main);

Picture drawTitle(const Typefaces& faces, ColourTable& main);
Picture drawLogo(const Typefaces& faces, ColourTable& logo);
// The readout panel; stripRight gets the last screen x of the scroll strip.
Picture drawPanel(const Typefaces& faces, ColourTable& main, int* stripRight);
// F1UP, F1DN, ..., F12UP, F12DN.
std::vector<NamedPicture> drawButtons(const Typefaces& faces, ColourTable& main);

constexpr int kScreenWidth = 640, kScreenHeight = 480;
// A rectangle of the main screen, its bounds included.
struct ScreenBox {
    int left, top, right, bottom;
};
// How many pixels an ornament keeps from the text, the buttons and the panel.
constexpr int kOrnamentMargin = 2;
// What the ornaments keep clear of, grown by kOrnamentMargin: the title picture, the panel, and
// each song's buttons and title, its text as wide as the font makes it.
std::vector<ScreenBox> ornamentKeepClear(const std::map<int, Picture>& font,
                                         const std::vector<NamedPicture>& pictures);
// The box that holds screen pixel (x, y), or null when none does.
const ScreenBox* boxAt(int x, int y, const std::vector<ScreenBox>& boxes);
// Each ornament member and the places the program draws it.
struct OrnamentPlaces {
    const char* member;
    std::vector<DecorationPlace> places;
};
std::vector<OrnamentPlaces> ornamentPlaces();
// "" when the picture, drawn keyed at every place, puts each of its pixels that is not the
// backdrop on the screen and outside every box; else where the first one lands.
std::string ornamentTrespass(const Picture& picture, const std::vector<DecorationPlace>& places,
                             const std::vector<ScreenBox>& keepClear);
// CBW, CCBW, CLW, CCLW: each swirl sized and set inside its picture so that, at every place the
// program draws it, it keeps clear of keepClear.
std::vector<NamedPicture> drawSwirls(ColourTable& main, const std::vector<ScreenBox>& keepClear);

// Glyphs of FONT.FNT by code.
std::map<int, Picture> drawFont(const Typefaces& faces);
// Width of a byte string in the font; codes without a glyph count 0.
int fontTextWidth(const std::map<int, Picture>& font, const std::string& text);
