// The exit page is built at compile time from readable rows: the banner from letter shapes, the
// body from text with a shading rule per word.
#include "data/exit_page.h"

namespace {

constexpr int kColumns = 80;
// Columns times rows times two bytes a cell must equal kExitPageBytes: 80 x 25 x 2 = 4,000.
constexpr int kRows = 25;
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kLowerHalf = 0xDC;
constexpr std::uint8_t kUpperHalf = 0xDF;
constexpr std::uint8_t kHorizontalLine = 0xC4;

// Banner letters, four rows of seven cells: '#' full block, '^' upper half, ',' lower half.
struct Letter {
    // Each string must be kLetterWidth cells long, since buildBanner reads that many without
    // looking for the end.
    const char* rows[4];
};
constexpr Letter kK = {{"##  ,#^", "##,#^  ", "##^#,  ", "##  ^#,"}};
constexpr Letter kA = {{",#####,", "##   ##", "#######", "##   ##"}};
constexpr Letter kL = {{"##     ", "##     ", "##     ", "#######"}};
constexpr Letter kD = {{"######,", "##   ##", "##   ##", "######^"}};
constexpr Letter kO = {{",#####,", "##   ##", "##   ##", "^#####^"}};
constexpr Letter kR = {{"######,", "##   ##", "######^", "##  ^#,"}};
constexpr const Letter* kBanner[] = {&kK, &kA, &kL, &kD, &kO, &kR, &kA};
constexpr int kLetterWidth = 7;
constexpr int kLetterGap = 3;
constexpr int kBannerLeft = 6; // (80 - (7 x 7 + 6 x 3)) / 2, rounded down

enum class RowKind { Blank, Text, Heading };
struct BodyRow {
    RowKind kind;
    const char* text; // Text: the row as it stands; Heading: the centred word(s)
};

// Rows 6 to 25. In Text rows '~' is a horizontal line.
constexpr BodyRow kBody[] = {
    {RowKind::Heading, "Kaldora"},
    {RowKind::Text, "                   Code : Zefyr, Quasar"},
    {RowKind::Text, "               Graphics : Mirage"},
    {RowKind::Text, "                  Music : Tundra"},
    {RowKind::Text, "  System administration : Krill"},
    {RowKind::Blank, ""},
    {RowKind::Heading, "Contact"},
    {RowKind::Text, "  zefyr@kaldora.example.org             Kaldora c/o Zefyr"},
    {RowKind::Text, "  quasar@kaldora.example.org            Harbour Lane 12 B"},
    {RowKind::Text, "  mirage@pixels.example.org             ZZ-4210 Zedozav"},
    {RowKind::Text, "  tundra@tracker.example.org            Republic of Zedonia"},
    {RowKind::Text, "  krill@board.kaldora.invalid           (swap disks welcome)"},
    {RowKind::Blank, ""},
    {RowKind::Text, "  World Wide Web :                      File transfer :"},
    {RowKind::Text, "  http://www.kaldora.example.org/       ftp://ftp.kaldora.invalid/pub/"},
    {RowKind::Blank, ""},
    {RowKind::Text, "  ~~~~~~ Call our board ~~~~~~"},
    {RowKind::Text, "  Frozen Harbour BBS   +00 555 0199 2408   login : kaldora"},
    {RowKind::Blank, ""},
    {RowKind::Blank, ""},
};
// The banner takes rows 0 to 4 and the body the other 20, so a line added to kBody must replace
// another.
static_assert(5 + sizeof(kBody) / sizeof(kBody[0]) == kRows);

constexpr int textLength(const char* text) {
    int n = 0;
    while (text[n] != '\0') {
        ++n;
    }
    return n;
}

struct Page {
    std::array<std::uint8_t, kExitPageBytes> bytes{};

    constexpr void put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
        // Cells run row by row, character byte first: row 5, column 36 is cell 436, so bytes 872
        // and 873. Callers keep column below kColumns, as a larger one would land in the next row.
        bytes[(row * kColumns + column) * 2] = character;
        bytes[(row * kColumns + column) * 2 + 1] = attribute;
    }
};

constexpr std::uint8_t bannerCell(char shape) {
    switch (shape) {
    case '#':
        return kFullBlock;
    case ',':
        return kLowerHalf;
    case '^':
        return kUpperHalf;
    default:
        // A space shows only the attribute's blue background, so holes in a letter blend with the
        // blue blocks around it.
        return ' ';
    }
}

constexpr void buildBanner(Page& page) {
    for (int row = 0; row < 4; ++row) {
        // The band is blue across the whole width: blue full blocks outside the letters.
        for (int column = 0; column < kColumns; ++column) {
            page.put(row, column, kFullBlock, kAttrBannerEdge);
        }
        // Letters overwrite the band just laid. Each starts ten columns after the last, so the
        // seventh covers columns 66 to 72.
        int column = kBannerLeft;
        for (const Letter* letter : kBanner) {
            for (int i = 0; i < kLetterWidth; ++i) {
                page.put(row, column + i, bannerCell(letter->rows[row][i]), kAttrBanner);
            }
            column += kLetterWidth + kLetterGap;
        }
    }
    for (int column = 0; column < kColumns; ++column) {
        // Upper halves in blue on black extend the band by half a row.
        page.put(4, column, kUpperHalf, kAttrBannerEdge);
    }
}

// Words are shaded from bright blue through bright cyan to white; a lone colon is a rule.
constexpr void putText(Page& page, int row, int column, const char* text) {
    int length = textLength(text);
    // Counts the characters since the last space or rule; it picks the shade, so "Code" gets a
    // blue C, a cyan o and white for the rest.
    int inWord = 0;
    // Text reaching past the right edge is cut off there rather than wrapped.
    for (int i = 0; i < length && column + i < kColumns; ++i) {
        char c = text[i];
        if (c == ' ') {
            page.put(row, column + i, ' ', kAttrBody);
            inWord = 0;
        } else if (c == '~') {
            page.put(row, column + i, kHorizontalLine, kAttrRule);
            inWord = 0;
        } else {
            // Only a colon with a space or nothing on both sides counts: the one in "Code : " is
            // grey, while the one in "http:" comes fifth in its word and stays white.
            bool loneColon = c == ':' && inWord == 0 && (i + 1 == length || text[i + 1] == ' ');
            std::uint8_t attribute = loneColon     ? kAttrRule
                                     : inWord == 0 ? kAttrShadeStart
                                     : inWord == 1 ? kAttrShadeMiddle
                                                   : kAttrBody;
            page.put(row, column + i, static_cast<std::uint8_t>(c), attribute);
            ++inWord;
        }
    }
}

constexpr void buildHeading(Page& page, int row, const char* title) {
    constexpr int kMargin = 2;
    int length = textLength(title);
    // An odd remainder puts the spare column on the right: "Contact" has 7 letters, so it starts
    // at 36 and ends at 42, with hidden cells at 35 and 43. The rule is drawn first because the
    // title and these cells overwrite it.
    int start = (kColumns - length) / 2;
    for (int column = kMargin; column < kColumns - kMargin; ++column) {
        page.put(row, column, kHorizontalLine, kAttrRule);
    }
    // One hidden cell either side keeps the rules off the title.
    page.put(row, start - 1, ' ', kAttrHidden);
    page.put(row, start + length, ' ', kAttrHidden);
    putText(page, row, start, title);
}

constexpr Page buildPage() {
    Page page;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // Gives every cell a space in the body attribute first, so blank rows and the ends of
            // short lines need no further writing.
            page.put(row, column, ' ', kAttrBody);
        }
    }
    buildBanner(page);
    // Counted from 0, this is the first row below the banner's lower edge.
    int row = 5;
    for (const BodyRow& body : kBody) {
        if (body.kind == RowKind::Heading) {
            buildHeading(page, row, body.text);
        } else if (body.kind == RowKind::Text) {
            putText(page, row, 0, body.text);
        }
        // Advances for blank rows too, which is all that a Blank entry does.
        ++row;
    }
    return page;
}

} // namespace

// constinit makes the compiler evaluate buildPage, so no start-up code runs and the page is ready
// before any other initialiser could read it. An index outside the array would stop the build.
constinit const std::array<std::uint8_t, kExitPageBytes> exitPage = buildPage().bytes;
