/*
 * Builds the scroll text's lines while compiling, so nothing is converted at run time. packedSize
 * measures the readable lines, pack writes them end to end as font codes and notes where each
 * begins, and linePointers turns those offsets into the addresses published as scrollLines. The
 * pointers lead into kPacked, whose bytes are constant and last as long as the program.
 */
#include "data/scroll_text.h"

#include <array>
#include <cstddef>
#include <utility>

#include "data/font_text.h"

namespace {

// Readable source of the lines; ASCII digits become the text digits 0xC8 + d below.
constexpr const char* kSource[kScrollLineCount] = {
    "Welcome to Vortelix!!! The first music disk by Kaldora!",
    "Press the keys from F1 to F12 to switch between the songs.",
    "Press left or right arrow key to change pattern position.",
    "Press +, -, PgUp or PgDn on keypad to change volume.",
    "Press ESC to quit.",
    "",
    "This muzic disk was coded and designed in a great hurry,",
    "during the hottest days of August (ice-creams rule!),",
    "in Zedozav, the sunny harbour town of Zefyr and Quasar.",
    "",
    "Tundra spent one week there and it inspired him to write",
    "the 8th song of this great muzic disk... =-)",
    "",
    "Uh, we were going to forget the credits!",
    "Code and graphic design : Zefyr and Quasar",
    "Logos : Mirage, the pixel wizard",
    "Music : Tundra, the tracker monster",
    "Music replayer : MIDAS Sound System.",
    "Ice-cream supplies : Gelato Grotto, Zedozav harbour",
    "",
    "And now it is time for some trivialities...",
    "The Golden Floppy Award for the longest coffee break",
    "in the history of the scene goes to our ex-member",
    "B - L - I - N - K - O !!!",
    "He left for a coffee in 1994. We still wait. =-)",
    "",
    "Gravis or Blaster? We say : whatever makes noise!",
    "",
    "Per i lettori italiani : il gelato e' la risposta!",
    "For the others : yes, ice-cream is the answer too.",
    "",
    "Riddle : what does a coder eat at 3 a.m.?",
    "Answer : !azzip dloc",
    "",
    "Now it's time to greet someone...",
    "",
    "Kaldora sends big hugs to the whole Zedonian scene,",
    "and in particular to the following groups :",
    "- Quarkbeat - Rasterwolf - Vectorbrew -",
    "- Lumifax - Plasmoid Pals - Null Pointers -",
    "- Tracker Moles - Disk Otters - Bitfrost -",
    "- Snowcone Inc - Pixel Penguins - Copperkiss -",
    "",
    "Our greetz also go to the following groups :",
    "- Channel 12 - Sector 1 Elves - Mod Squadron -",
    "- Fuzzbox - Raster Rascals - The Loop Division -",
    "",
    "Personal greetz from Zefyr go to :",
    "Mirage (draw faster, we need more logos!),",
    "Tundra (one more song and you can go home),",
    "Krill (thanks for keeping the board alive),",
    "my mum (for the free pizza nights),",
    "everyone at the Zedozav copy party,",
    "and the ice-cream man at the harbour. Respect!",
    "",
    "Quasar sends his personal greetz to :",
    "Zefyr (stop optimising the fades!),",
    "the Vectorbrew crew (see you at the party),",
    "the Gelato Grotto staff (extra cone for me),",
    "all swappers who still answer their mail,",
    "ja kaikille Suomeen : hyv}} kes}}!",
    "",
    "Tundra says hi to all fellow trackers out there,",
    "to my old 64 channel club and to my cat Sampler,",
    "who sat on the keyboard and wrote half of song 3.",
    "",
    "That's all for now, folks... the text starts again!",
};

// Counts by hand because std::strlen can't be relied on in a constant expression. The source
// length also serves as the packed length, since pack writes one byte for each source character.
constexpr std::size_t sourceLength(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') {
        ++n;
    }
    return n;
}

// Must match what pack writes: the added 1 is the line's NUL, so a blank line still takes one
// byte. Were the total too small, pack would index past the array and the build would fail.
constexpr std::size_t packedSize() {
    std::size_t total = 0;
    for (const char* line : kSource) {
        total += sourceLength(line) + 1;
    }
    return total;
}

// Keeps offsets, not pointers, because pack returns this by value and addresses into its local
// copy would not outlive the call.
struct Packed {
    std::array<char, packedSize()> bytes{};
    std::array<std::size_t, kScrollLineCount> offsets{};
};

constexpr Packed pack() {
    Packed packed;
    std::size_t at = 0;
    for (int i = 0; i < kScrollLineCount; ++i) {
        // The first line has 55 characters and a NUL, so the second starts at offset 56.
        packed.offsets[i] = at;
        for (const char* c = kSource[i]; *c != '\0'; ++c) {
            packed.bytes[at++] = fontTextByte(*c);
        }
        packed.bytes[at++] = '\0';
    }
    return packed;
}

constexpr Packed kPacked = pack();

template <std::size_t... I>
constexpr std::array<const char*, kScrollLineCount> linePointers(std::index_sequence<I...>) {
    return {kPacked.bytes.data() + kPacked.offsets[I]...};
}
} // namespace

// constinit makes the build fail if this ever needs run-time initialisation, so the initialisers
// of other globals can read it whatever order they run in.
constinit const std::array<const char*, kScrollLineCount> scrollLines =
    linePointers(std::make_index_sequence<kScrollLineCount>{});
