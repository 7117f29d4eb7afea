// Image blits and fills: one walk through the bank window, with the bank crossing found by the
// carry of the 16-bit window offset after every step.
#include "gfx/blit.h"

#include <algorithm>
#include <cstring>

#include "gfx/bank_window.h"
#include "gfx/display.h"
#include "pc/little_endian.h"

namespace {

constexpr std::uint32_t kBankBytes = 0x10000;

// The window offset as a 16-bit register would hold it, kept wider so a carry shows.
using WindowOffset = std::uint32_t;

// Adds a step of at most 65,535 to the offset; a carry out of 16 bits moves to the next bank.
inline void step(WindowOffset& offset, std::uint32_t bytes) {
    offset += bytes;
    if (offset >= kBankBytes) {
        offset -= kBankBytes;
        selectBank(static_cast<std::uint16_t>(display.currentBank + 1));
    }
}

// Selects the bank of pixel (x, y) unless the window shows it already; gives its window offset.
WindowOffset reach(std::uint16_t x, std::uint16_t y, std::uint16_t pitch) {
    std::uint32_t linear = static_cast<std::uint32_t>(y) * pitch + x;
    auto bank = static_cast<std::uint16_t>(linear >> 16);
    if (bank != display.currentBank) {
        selectBank(bank);
    }
    return linear & 0xFFFF;
}

// One run of length bytes going right. Between carries the run is contiguous window memory, so
// each piece up to the next bank boundary goes to visit(window bytes, count, bytes done before)
// at once; the bytes and the window calls are those of a byte-by-byte walk.
template <class Visit>
inline void walkRun(WindowOffset& offset, std::uint32_t length, Visit visit) {
    std::uint32_t done = 0;
    while (done < length) {
        std::uint32_t count = std::min(length - done, kBankBytes - offset);
        if (bankWindow != nullptr) {
            visit(bankWindow + offset, count, done);
        }
        done += count;
        step(offset, count);
    }
}

// h rows of w from (x, y), each followed by the row step P - w; visit gets the index of its
// first byte within the rectangle, row by row. A size of 0 touches nothing, not even the window.
template <class Visit>
void walkRect(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, Visit visit) {
    if (w == 0 || h == 0) {
        return;
    }
    std::uint16_t pitch = bytesPerScanLine();
    auto rowStep = static_cast<std::uint16_t>(pitch - w);
    WindowOffset offset = reach(x, y, pitch);
    if (rowStep == 0) {
        // Whole scan lines follow one another with nothing between: one run, a piece a bank.
        walkRun(offset, std::uint32_t{w} * h, visit);
        return;
    }
    std::uint32_t rowStart = 0;
    for (std::uint16_t row = 0; row < h; ++row, rowStart += w) {
        walkRun(offset, w, [&](std::uint8_t* bytes, std::uint32_t count, std::uint32_t done) {
            visit(bytes, count, rowStart + done);
        });
        step(offset, rowStep);
    }
}

} // namespace

void drawImage(std::uint16_t x, std::uint16_t y, const Image* image) {
    const std::uint8_t* pixels = imagePixels(image);
    walkRect(x, y, imageWidth(image), imageHeight(image),
             [pixels](std::uint8_t* bytes, std::uint32_t count, std::uint32_t index) {
                 std::memcpy(bytes, pixels + index, count);
             });
}

void drawImageKeyed(std::uint16_t x, std::uint16_t y, std::uint16_t key, const Image* image) {
    const std::uint8_t* pixels = imagePixels(image);
    auto keyColour = static_cast<std::uint8_t>(key);
    walkRect(x, y, imageWidth(image), imageHeight(image),
             [pixels, keyColour](std::uint8_t* bytes, std::uint32_t count, std::uint32_t index) {
                 const std::uint8_t* source = pixels + index;
                 // A key pixel stores the screen byte back unchanged, the same bytes as
                 // skipping it, in a loop the compiler can do sixteen pixels at a time.
                 for (std::uint32_t i = 0; i < count; ++i) {
                     bytes[i] = source[i] != keyColour ? source[i] : bytes[i];
                 }
             });
}

void grabImage(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, Image* image) {
    auto* record = reinterpret_cast<std::uint8_t*>(image);
    writeLe16(record, w);
    writeLe16(record + 2, h);
    std::uint8_t* pixels = imagePixels(image);
    walkRect(x, y, w, h, [pixels](std::uint8_t* bytes, std::uint32_t count, std::uint32_t index) {
        std::memcpy(pixels + index, bytes, count);
    });
}

void fillRect(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
              std::uint8_t colour) {
    walkRect(x, y, w, h, [colour](std::uint8_t* bytes, std::uint32_t count, std::uint32_t) {
        std::memset(bytes, colour, count);
    });
}

void drawHLine(std::uint16_t x, std::uint16_t y, std::uint16_t n, std::uint8_t colour) {
    if (n == 0) {
        return;
    }
    WindowOffset offset = reach(x, y, bytesPerScanLine());
    walkRun(offset, n, [colour](std::uint8_t* bytes, std::uint32_t count, std::uint32_t) {
        std::memset(bytes, colour, count);
    });
}

void drawVLine(std::uint16_t x, std::uint16_t y, std::uint16_t n, std::uint8_t colour) {
    if (n == 0) {
        return;
    }
    std::uint16_t pitch = bytesPerScanLine();
    WindowOffset offset = reach(x, y, pitch);
    for (std::uint16_t i = 0; i < n; ++i) {
        if (bankWindow != nullptr) {
            bankWindow[offset] = colour;
        }
        step(offset, pitch);
    }
}
