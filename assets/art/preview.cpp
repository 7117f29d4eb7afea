/*
 * Composes 640 x 480 screens as palette indices from the pictures and font in DiskArt, then saves
 * them through a colour table with writeViewPng. The main screen is built up in layers, backdrop
 * first, and later drawing overwrites earlier drawing, so the order of the calls matters.
 * Close-ups are cut from the finished screen or from the logo. A picture name that is not found
 * ends the run with an exception, leaving the files written so far.
 */
#include "preview.h"

#include <stdexcept>

namespace {
// The result refers into art.pictures, so it stays valid only while that vector is unchanged. If a
// name occurs twice, the first one is used.
const Picture& find(const DiskArt& art, const std::string& name) {
    for (const NamedPicture& p : art.pictures)
        if (p.name == name)
            return p.picture;
    throw std::runtime_error("preview: no picture " + name);
}

// Copies indices and drops whatever falls outside the screen, so positions may be negative or run
// past the edge. Pixels equal to key are left out. The default of -1 matches no byte value, which
// makes the copy opaque.
void blit(Picture& screen, const Picture& p, int x0, int y0, int key = -1) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            int v = p.index[static_cast<std::size_t>(y) * p.width + x];
            int sx = x0 + x, sy = y0 + y;
            if (v == key || sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height)
                continue;
            at(screen, sx, sy) = static_cast<std::uint8_t>(v);
        }
}

// Texts carry their digits as 0xC8 + d, as the program's tables do.
std::string textDigits(std::string s) {
    // '7' becomes 0xC8 + 7 = 0xCF, while all other characters pass unchanged. The font can thus
    // hold two sets of digits: these for running text, and the ones at '0' to '9' that
    // drawTwoDigits uses.
    for (char& c : s)
        if (c >= '0' && c <= '9')
            c = static_cast<char>(0xC8 + (c - '0'));
    return s;
}

void drawString(Picture& screen, const DiskArt& art, int x, int y, const std::string& text) {
    // The unsigned type matters for converted digits: 0xCF has to be looked up as 207, where a
    // signed char would give -49 and find no glyph.
    for (unsigned char c : text) {
        auto g = art.font.find(c);
        // A character without a glyph is skipped and takes up no width, so the text after it moves
        // left.
        if (g == art.font.end())
            continue;
        blit(screen, g->second, x, y, 0);
        x += g->second.width;
    }
}

// Expects 0..99 and keeps the leading zero, so 7 is drawn as 07. The glyphs are copied without a
// key and cover what lies beneath them. A missing digit glyph throws from at(), unlike in
// drawString.
void drawTwoDigits(Picture& screen, const DiskArt& art, int x, int y, int value) {
    blit(screen, art.font.at('0' + value / 10), x, y);
    blit(screen, art.font.at('0' + value % 10), x + 15, y);
}

// The rectangle must lie wholly inside p, since the source reads are not clipped as they are in
// blit.
Picture crop(const Picture& p, int x0, int y0, int w, int h) {
    Picture out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(out, x, y) = p.index[static_cast<std::size_t>(y0 + y) * p.width + x0 + x];
    return out;
}

Picture blank(int colour) {
    return {640, 480, std::vector<std::uint8_t>(640 * 480, static_cast<std::uint8_t>(colour))};
}
} // namespace

void writePreviews(const DiskArt& art, const std::string& dir) {
    struct Row {
        int x, y;
        const char* title;
    };
    const Row rows[12] = {{30, 100, "War : Fanfare For Us"},   {30, 140, "Junk And Funk : Part I"},
                          {30, 180, "Rush To The Moon (rmx)"}, {30, 220, "Virtual Snow Balls"},
                          {30, 260, "Space Halberd"},          {30, 300, "Highway Underlined"},
                          {320, 100, "Bad Mistake"},           {320, 140, "Holidays In Zedozav"},
                          {320, 180, "Run For Life"},          {320, 220, "A Source Of Light"},
                          {320, 260, "Strange Situation"},     {320, 300, "Soft Touch"}};
    Picture screen = blank(kBackdrop);
    blit(screen, find(art, "VORTELIX.GFX"), kTitleX, kTitleY);
    // The sparks are keyed on the backdrop index, so their square surroundings leave the screen as
    // it is.
    for (auto [x, y] : {std::pair{117, 293}, {200, 305}, {302, 326}, {416, 246}, {579, 85}})
        blit(screen, find(art, "CLW.GFX"), x, y, kBackdrop);
    for (auto [x, y] : {std::pair{152, 332}, {248, 323}, {470, 234}, {575, 31}})
        blit(screen, find(art, "CCLW.GFX"), x, y, kBackdrop);
    blit(screen, find(art, "CBW.GFX"), 519, 236, kBackdrop);
    for (auto [x, y] : {std::pair{11, 293}, {358, 294}, {508, 127}})
        blit(screen, find(art, "CCBW.GFX"), x, y, kBackdrop);
    blit(screen, find(art, "FRAME.GFX"), kPanelX, kPanelY);
    // Names count from one: k = 2 gives F3DN.GFX and k = 11 gives F12UP.GFX.
    for (int k = 0; k < 12; ++k) {
        // Song 3 shown playing, to see a pressed button in place.
        std::string name = "F" + std::to_string(k + 1) + (k == 2 ? "DN" : "UP") + ".GFX";
        blit(screen, find(art, name), rows[k].x, rows[k].y);
        drawString(screen, art, rows[k].x + 50, rows[k].y + 4, rows[k].title);
    }
    // Labels go first and the opaque numbers are placed over them at fixed positions. Together
    // they read pattern 07 of 24, division 38, volume 64 and time 01 : 59.
    drawString(screen, art, 30, kReadoutY, "pattern :       of");
    drawString(screen, art, 225, kReadoutY, "division :");
    drawString(screen, art, 350, kReadoutY, "volume :");
    drawString(screen, art, 473, kReadoutY, "time :       :");
    drawTwoDigits(screen, art, 117, kReadoutY, 7);
    drawTwoDigits(screen, art, 181, kReadoutY, 24);
    drawTwoDigits(screen, art, 306, kReadoutY, 38);
    drawTwoDigits(screen, art, 429, kReadoutY, 64);
    drawTwoDigits(screen, art, 529, kReadoutY, 1);
    drawTwoDigits(screen, art, 573, kReadoutY, 59);
    drawString(screen, art, kStripX, kStripY,
               textDigits("Press the keys from F1 to F12 to switch between the songs."));
    writeViewPng(dir + "/main-screen.png", screen, art.main);
    // Close-ups at twice the size, to judge the pixels.
    writeViewPng(dir + "/zoom-title.png", crop(screen, 40, 10, 560, 130), art.main, 2);
    writeViewPng(dir + "/zoom-left.png", crop(screen, 0, 90, 320, 260), art.main, 2);
    writeViewPng(dir + "/zoom-right.png", crop(screen, 320, 90, 320, 260), art.main, 2);
    writeViewPng(dir + "/zoom-panel-left.png", crop(screen, 0, 370, 320, 110), art.main, 2);
    writeViewPng(dir + "/zoom-panel-right.png", crop(screen, 320, 370, 320, 110), art.main, 2);
    // These two areas are small, so they are enlarged four times: 130 x 82 becomes 520 x 328.
    writeViewPng(dir + "/zoom-buttons.png", crop(screen, 24, 136, 130, 82), art.main, 4);
    writeViewPng(dir + "/zoom-readouts.png", crop(screen, 400, 430, 210, 26), art.main, 4);

    const Picture& logo = find(art, "KALDORA.GFX");
    Picture intro = blank(kBlack);
    blit(intro, logo, 0, kLogoY);
    // Entry 0 stays black from the table's zero initialisation and all others turn white. The same
    // index picture can then be saved as a silhouette and, with art.logo, in its real colours.
    ColourTable white;
    for (int i = 1; i < 256; ++i)
        setColour(white, i, rgbHex(0xFFFFFF));
    writeViewPng(dir + "/intro-silhouette.png", intro, white);
    writeViewPng(dir + "/intro-logo.png", intro, art.logo);
    writeViewPng(dir + "/zoom-logo-left.png", crop(logo, 0, 0, 320, 84), art.logo, 2);
    writeViewPng(dir + "/zoom-logo-right.png", crop(logo, 320, 0, 320, 84), art.logo, 2);

    Picture credits = blank(kBlack);
    // Each pair is the left edge and the text, and ys holds the matching heights, so both arrays
    // must keep the same order and length. The left edges are fixed by hand and must be adjusted
    // when a text or the font changes.
    const std::pair<int, const char*> lines[9] = {
        {63, "We hope you have enjoyed this little Kaldora production"},
        {233, "brought to you by :"},
        {249, "Name One & Name Two"},
        {234, "(coding and design)"},
        {281, "Name Three"},
        {289, "(logos)"},
        {287, "Name Four"},
        {288, "(music)"},
        {245, "Kaldora 1996"}};
    const int ys[9] = {60, 85, 150, 175, 225, 250, 300, 325, 400};
    for (int i = 0; i < 9; ++i)
        drawString(credits, art, lines[i].first, ys[i], textDigits(lines[i].second));
    writeViewPng(dir + "/credits.png", credits, art.main);
}
