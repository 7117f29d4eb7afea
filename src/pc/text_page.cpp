/*
 * Turns text-page cells, each a character byte followed by an attribute byte, into UTF-8 text with
 * optional ANSI colour sequences. renderTextPage walks the rows and hands each to appendRow, which
 * looks characters up in the code page table and takes colours from sgrForAttribute when they
 * change. Nothing is kept between calls, so the result depends only on the arguments. The cells
 * must cover the whole page, because no length is passed.
 */
#include "pc/text_page.h"

#include <array>

#include "pc/adapter.h"

namespace {

// Code page 437 with its glyphs for the control codes, as the VGA text mode draws them.
constexpr std::array<const char*, 256> kCp437Utf8 = {
    " ",
    "\xE2\x98\xBA",
    "\xE2\x98\xBB",
    "\xE2\x99\xA5",
    "\xE2\x99\xA6",
    "\xE2\x99\xA3",
    "\xE2\x99\xA0",
    "\xE2\x80\xA2",
    "\xE2\x97\x98",
    "\xE2\x97\x8B",
    "\xE2\x97\x99",
    "\xE2\x99\x82",
    "\xE2\x99\x80",
    "\xE2\x99\xAA",
    "\xE2\x99\xAB",
    "\xE2\x98\xBC",
    "\xE2\x96\xBA",
    "\xE2\x97\x84",
    "\xE2\x86\x95",
    "\xE2\x80\xBC",
    "\xC2\xB6",
    "\xC2\xA7",
    "\xE2\x96\xAC",
    "\xE2\x86\xA8",
    "\xE2\x86\x91",
    "\xE2\x86\x93",
    "\xE2\x86\x92",
    "\xE2\x86\x90",
    "\xE2\x88\x9F",
    "\xE2\x86\x94",
    "\xE2\x96\xB2",
    "\xE2\x96\xBC",
    " ",
    "!",
    "\"",
    "#",
    "$",
    "%",
    "&",
    "'",
    "(",
    ")",
    "*",
    "+",
    ",",
    "-",
    ".",
    "/",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    ":",
    ";",
    "<",
    "=",
    ">",
    "?",
    "@",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "[",
    "\\",
    "]",
    "^",
    "_",
    "`",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "{",
    "|",
    "}",
    "~",
    "\xE2\x8C\x82",
    "\xC3\x87",
    "\xC3\xBC",
    "\xC3\xA9",
    "\xC3\xA2",
    "\xC3\xA4",
    "\xC3\xA0",
    "\xC3\xA5",
    "\xC3\xA7",
    "\xC3\xAA",
    "\xC3\xAB",
    "\xC3\xA8",
    "\xC3\xAF",
    "\xC3\xAE",
    "\xC3\xAC",
    "\xC3\x84",
    "\xC3\x85",
    "\xC3\x89",
    "\xC3\xA6",
    "\xC3\x86",
    "\xC3\xB4",
    "\xC3\xB6",
    "\xC3\xB2",
    "\xC3\xBB",
    "\xC3\xB9",
    "\xC3\xBF",
    "\xC3\x96",
    "\xC3\x9C",
    "\xC2\xA2",
    "\xC2\xA3",
    "\xC2\xA5",
    "\xE2\x82\xA7",
    "\xC6\x92",
    "\xC3\xA1",
    "\xC3\xAD",
    "\xC3\xB3",
    "\xC3\xBA",
    "\xC3\xB1",
    "\xC3\x91",
    "\xC2\xAA",
    "\xC2\xBA",
    "\xC2\xBF",
    "\xE2\x8C\x90",
    "\xC2\xAC",
    "\xC2\xBD",
    "\xC2\xBC",
    "\xC2\xA1",
    "\xC2\xAB",
    "\xC2\xBB",
    "\xE2\x96\x91",
    "\xE2\x96\x92",
    "\xE2\x96\x93",
    "\xE2\x94\x82",
    "\xE2\x94\xA4",
    "\xE2\x95\xA1",
    "\xE2\x95\xA2",
    "\xE2\x95\x96",
    "\xE2\x95\x95",
    "\xE2\x95\xA3",
    "\xE2\x95\x91",
    "\xE2\x95\x97",
    "\xE2\x95\x9D",
    "\xE2\x95\x9C",
    "\xE2\x95\x9B",
    "\xE2\x94\x90",
    "\xE2\x94\x94",
    "\xE2\x94\xB4",
    "\xE2\x94\xAC",
    "\xE2\x94\x9C",
    "\xE2\x94\x80",
    "\xE2\x94\xBC",
    "\xE2\x95\x9E",
    "\xE2\x95\x9F",
    "\xE2\x95\x9A",
    "\xE2\x95\x94",
    "\xE2\x95\xA9",
    "\xE2\x95\xA6",
    "\xE2\x95\xA0",
    "\xE2\x95\x90",
    "\xE2\x95\xAC",
    "\xE2\x95\xA7",
    "\xE2\x95\xA8",
    "\xE2\x95\xA4",
    "\xE2\x95\xA5",
    "\xE2\x95\x99",
    "\xE2\x95\x98",
    "\xE2\x95\x92",
    "\xE2\x95\x93",
    "\xE2\x95\xAB",
    "\xE2\x95\xAA",
    "\xE2\x94\x98",
    "\xE2\x94\x8C",
    "\xE2\x96\x88",
    "\xE2\x96\x84",
    "\xE2\x96\x8C",
    "\xE2\x96\x90",
    "\xE2\x96\x80",
    "\xCE\xB1",
    "\xC3\x9F",
    "\xCE\x93",
    "\xCF\x80",
    "\xCE\xA3",
    "\xCF\x83",
    "\xC2\xB5",
    "\xCF\x84",
    "\xCE\xA6",
    "\xCE\x98",
    "\xCE\xA9",
    "\xCE\xB4",
    "\xE2\x88\x9E",
    "\xCF\x86",
    "\xCE\xB5",
    "\xE2\x88\xA9",
    "\xE2\x89\xA1",
    "\xC2\xB1",
    "\xE2\x89\xA5",
    "\xE2\x89\xA4",
    "\xE2\x8C\xA0",
    "\xE2\x8C\xA1",
    "\xC3\xB7",
    "\xE2\x89\x88",
    "\xC2\xB0",
    "\xE2\x88\x99",
    "\xC2\xB7",
    "\xE2\x88\x9A",
    "\xE2\x81\xBF",
    "\xC2\xB2",
    "\xE2\x96\xA0",
    "\xC2\xA0",
};

// VGA colours in their own order (black, blue, green, cyan, red, magenta, brown, light grey,
// then the bright eight) to the ANSI colour numbers (black, red, green, yellow, blue, magenta,
// cyan, white).
constexpr std::array<int, 8> kVgaToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr char kReset[] = "\x1b[0m";

// The low three bits pick the hue, and colours from 8 up move to the bright range: 4 (red) gives
// 30 + 1 = 31, 12 gives 90 + 1 = 91. Expects 0 to 15.
int foregroundCode(int colour) {
    return (colour < 8 ? 30 : 90) + kVgaToAnsi[colour & 7];
}
// The same mapping on the background ranges: 1 (blue) gives 40 + 4 = 44, 9 gives 100 + 4 = 104.
int backgroundCode(int colour) {
    return (colour < 8 ? 40 : 100) + kVgaToAnsi[colour & 7];
}

// Appends one row without any line ending or positioning, which the caller adds. A run of cells
// with equal attributes costs a single colour sequence.
void appendRow(std::string& out, const std::uint8_t* row, bool colours) {
    // No attribute byte equals -1, so the first cell of a coloured row writes its sequence. It has
    // to, because the row before ended with a reset.
    int previousAttribute = -1;
    for (int column = 0; column < kTextColumns; ++column) {
        const std::uint8_t character = row[2 * column];
        const std::uint8_t attribute = row[2 * column + 1];
        if (colours && attribute != previousAttribute) {
            out += sgrForAttribute(attribute);
            previousAttribute = attribute;
        }
        out += kCp437Utf8[character];
    }
    // Without the reset the last cell's background could spill into whatever is printed next.
    if (colours) {
        out += kReset;
    }
}

} // namespace

const char* cp437ToUtf8(std::uint8_t character) {
    return kCp437Utf8[character];
}

// The low nibble is the foreground and the high nibble the background, with bit 7 read as a bright
// background rather than as blinking. For example, 0x1F gives 97;44, bright white on blue. Both
// colours are named each time, so the result does not rely on an earlier sequence.
std::string sgrForAttribute(std::uint8_t attribute) {
    return "\x1b[" + std::to_string(foregroundCode(attribute & 0x0F)) + ";" +
           std::to_string(backgroundCode(attribute >> 4)) + "m";
}

std::string renderTextPage(const std::uint8_t* cells, int cursorRow, int cursorColumn,
                           bool terminal, bool colours) {
    std::string out;
    // Only a starting capacity to limit reallocation; the string still grows if it needs more.
    out.reserve(kTextMemoryBytes * 4);
    if (terminal) {
        // The reset comes before the clear because many terminals fill erased cells with the
        // current background colour.
        out += colours ? "\x1b[0m\x1b[H\x1b[2J" : "\x1b[H\x1b[2J";
    }
    for (int row = 0; row < kTextRows; ++row) {
        if (terminal) {
            // ANSI positions count from 1. Addressing each row avoids newlines, which could scroll
            // the page on a terminal just 25 rows high.
            out += "\x1b[" + std::to_string(row + 1) + ";1H";
        }
        // Two bytes per cell, so with 80 columns row 2 starts at byte 320.
        appendRow(out, cells + row * kTextColumns * 2, colours);
        if (!terminal) {
            out += "\n";
        }
    }
    if (terminal) {
        // A cursor the program parked off the page goes to the page's last row.
        const int row = cursorRow < 0 ? 0 : (cursorRow >= kTextRows ? kTextRows - 1 : cursorRow);
        const int column =
            cursorColumn < 0 ? 0 : (cursorColumn >= kTextColumns ? kTextColumns - 1 : cursorColumn);
        // Back to counting from 1: a cursor at row 30, column 5 is held to row 24 and sent as
        // 25;6.
        out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    }
    return out;
}
