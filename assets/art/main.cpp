// Draws every picture, palette and the font of the demo disk and writes them as the source
// folder that `vortelix-lib pack` turns into VORTELIX.GFX.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "artwork.h"

namespace {
const char* kUsage =
    "usage: vortelix-disk-art --display FONTFILE --text FONTFILE --out DIR\n"
    "  writes NAME.GFX.png (indexed), NAME.PAL (768 bytes) and FONT.FNT/XX.png into DIR\n";

// The logo has a palette of its own; every other picture, and the font, is indexed into main.
struct DiskArt {
    ColourTable main, logo;
    std::vector<NamedPicture> pictures;
    std::map<int, Picture> font;
};

// The exception ends in main with exit code 1. As checkArt runs before writeDisk, a failed check
// leaves nothing written.
void check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// Columns of the first and last ink pixel of a string drawn from x 0.
std::pair<int, int> inkSpan(const DiskArt& art, const std::string& text) {
    // The start values lie outside any real column, so a text without ink comes back with first
    // greater than last. Index 0 counts as blank, and a character without a glyph makes at()
    // throw.
    int pen = 0, first = 1 << 20, last = -1;
    for (unsigned char c : text) {
        const Picture& g = art.font.at(c);
        for (int x = 0; x < g.width; ++x) {
            for (int y = 0; y < g.height; ++y) {
                if (g.index[static_cast<std::size_t>(y) * g.width + x] != 0) {
                    first = std::min(first, pen + x);
                    last = std::max(last, pen + x);
                }
            }
        }
        pen += g.width;
    }
    return {first, last};
}

// What the program's fixed layout needs of the pictures and the font.
void checkArt(const DiskArt& art, int stripRight) {
    // Title, logo and panel, 24 buttons and 4 swirls.
    check(art.pictures.size() == 31, "expected 31 pictures");
    for (const NamedPicture& p : art.pictures) {
        long pixels = static_cast<long>(p.picture.width) * p.picture.height;
        check(pixels <= 65531, p.name + " has more than 65,531 pixels");
        // The logo is quantised with indices 1 to 255 of its own palette, so the ramp range means
        // nothing special in it. The size limit above still holds for it.
        if (p.name == "KALDORA.GFX") {
            continue;
        }
        for (std::uint8_t v : p.picture.index) {
            // A picture using 80 to 88 would change colour along with the text whenever the ramp
            // is rotated.
            check(v < kRampFirst || v > kRampLast, p.name + " uses the rotating text colours");
        }
    }
    int height = art.font.at('A').height;
    for (const auto& [code, glyph] : art.font) {
        check(glyph.height == height, "every glyph must be as tall as the others");
    }
    // The readout figures are opaque 15-pixel cells drawn over the black band, so a label's
    // ink must stay out of them; its blank columns may lie under them.
    struct Label {
        // Screen x where the whole label starts, also for the rows that test only its last word.
        int x;
        const char* text;
        // The screen columns the tested ink may occupy, both ends included.
        int inkFrom, inkTo;
    };
    constexpr int kCell = 30; // two digits
    const Label labels[] = {
        {kPatternLabelX, "pattern :", kPatternLabelX, kPositionX - 1},
        {kPatternLabelX, "pattern :       of", kPositionX + kCell, kSongLengthX - 1},
        {kDivisionLabelX, "division :", kDivisionLabelX, kDivisionX - 1},
        {kVolumeLabelX, "volume :", kVolumeLabelX, kVolumeX - 1},
        {kTimeLabelX, "time :", kTimeLabelX, kMinutesX - 1},
        {kTimeLabelX, "time :       :", kMinutesX + kCell, kSecondsX - 1}};
    for (const Label& label : labels) {
        std::string text = label.text;
        std::pair<int, int> span = inkSpan(art, text);
        // Length tells the two kinds apart: "division :" is the longest plain label, at exactly 10
        // characters, while the two with a gap are longer. A new label has to respect this limit
        // or it is measured the wrong way.
        if (text.size() > 10) { // the last word of a label with a gap
            // The last word is measured from x 0, then moved by the label's x plus the width of
            // everything up to and including the last space. For "time :       :" this tests only
            // the second colon; the first has its own row.
            span = inkSpan(art, text.substr(text.rfind(' ') + 1)),
            span.first += label.x + fontTextWidth(art.font, text.substr(0, text.rfind(' ') + 1)),
            span.second += label.x + fontTextWidth(art.font, text.substr(0, text.rfind(' ') + 1));
        } else {
            span.first += label.x, span.second += label.x;
        }
        check(span.first >= label.inkFrom && span.second <= label.inkTo,
              "label \"" + text + "\" ink at " + std::to_string(span.first) + ".." +
                  std::to_string(span.second) + " leaves " + std::to_string(label.inkFrom) + ".." +
                  std::to_string(label.inkTo));
    }
    // Every ornament, at every place the program draws it, keeps clear of the text, the buttons
    // and the panel.
    const std::vector<ScreenBox> keepClear = ornamentKeepClear(art.font, art.pictures);
    // The boxes are built afresh from the finished list, but they depend only on the title, panel,
    // buttons and font, so they match those drawSwirls was given.
    for (const OrnamentPlaces& ornament : ornamentPlaces()) {
        const auto p =
            std::find_if(art.pictures.begin(), art.pictures.end(),
                         [&](const NamedPicture& n) { return n.name == ornament.member; });
        // Has to come before p is used, since a missing member leaves p at the end of the list.
        check(p != art.pictures.end(), std::string("no ") + ornament.member);
        const std::string trespass = ornamentTrespass(p->picture, ornament.places, keepClear);
        check(trespass.empty(), std::string(ornament.member) + " has " + trespass);
    }
    // The erase of a typed line reaches 30 pixels past its end.
    constexpr int kEraseOverrun = 30;
    auto width = [&](const std::string& s) { return fontTextWidth(art.font, s); };
    // Text digits start at 0xC8, so \xC9 is 1 and \xCA is 2, and the line reads "from F1 to F12".
    // Plain '1' and '2' would measure the 15-pixel readout cells instead.
    int longest = width("Press the keys from F\xC9 to F\xC9\xCA to switch between the songs.");
    // The -1 is there because stripRight is itself a usable column; a line exactly as wide as the
    // limit printed below still passes.
    check(kStripLeft + kEraseOverrun + longest - 1 <= stripRight,
          "the longest scroll line does not fit the strip");
    std::printf("font: %d rows, space %d; widest known scroll line %d px (strip allows %d)\n",
                height, width(" "), longest, stripRight - kStripLeft - kEraseOverrun + 1);
    // Printed for information only, with no check: 514 is the width that leaves 63 pixels on
    // either side of 640.
    std::printf("credits line 1 is %d px wide (centred would be %d)\n",
                width("We hope you have enjoyed this little Kaldora production"), 640 - 2 * 63);
}

void writeDisk(const DiskArt& art, const std::string& dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    writeTable(dir + "/MDISK.PAL", art.main);
    writeTable(dir + "/KALDORA.PAL", art.logo);
    for (const NamedPicture& p : art.pictures) {
        // The PNG carries its palette, so the logo must be written with its own table or its
        // indices would show the wrong colours.
        writeIndexedPng(dir + "/" + p.name + ".png", p.picture,
                        p.name == "KALDORA.GFX" ? art.logo : art.main);
    }
    fs::create_directories(dir + "/FONT.FNT");
    for (const auto& [code, glyph] : art.font) {
        char name[8];
        // The file name is the glyph's code in hex: '}' becomes 7D.png. The codes end at 0xD1, so
        // two digits are enough and the name with its terminator fits the 8 bytes.
        std::snprintf(name, sizeof name, "%02X.png", code);
        writeIndexedPng(dir + "/FONT.FNT/" + name, glyph, art.main);
    }
}
} // namespace

int main(int argc, char** argv) {
    std::string display, text, out;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string* target = arg == "--display" ? &display
                              : arg == "--text"  ? &text
                              : arg == "--out"   ? &out
                                                 : nullptr;
        // Catches both an unknown argument and an option at the end with no value. Usage errors
        // return 2, failures while drawing or writing return 1. A repeated option keeps its last
        // value.
        if (target == nullptr || i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        *target = argv[++i];
    }
    if (display.empty() || text.empty() || out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Typefaces faces;
    try {
        // The owners live until the end of this block and faces only borrows from them, so all
        // drawing must happen inside it.
        TypefaceOwner displayFace = openTypeface(display);
        TypefaceOwner textFace = openTypeface(text);
        faces.display = displayFace.get();
        faces.text = textFace.get();
        DiskArt art;
        // Comes first because later pieces build on the fixed entries; drawButtons, for one, reads
        // the backdrop from the table.
        planMainPalette(art.main);
        art.pictures.push_back({"VORTELIX.GFX", drawTitle(faces, art.main)});
        art.pictures.push_back({"KALDORA.GFX", drawLogo(faces, art.logo)});
        int stripRight = 0;
        art.pictures.push_back({"FRAME.GFX", drawPanel(faces, art.main, &stripRight)});
        for (NamedPicture& p : drawButtons(faces, art.main)) {
            art.pictures.push_back(std::move(p));
        }
        // The swirls keep clear of the titles' text, so the font comes first.
        art.font = drawFont(faces);
        // The boxes and the swirls are complete before the first push_back, so the loop never
        // reads from the list it is growing.
        for (NamedPicture& p : drawSwirls(art.main, ornamentKeepClear(art.font, art.pictures))) {
            art.pictures.push_back(std::move(p));
        }
        checkArt(art, stripRight);
        writeDisk(art, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vortelix-disk-art: %s\n", e.what());
        return 1;
    }
    return 0;
}
