#include "pc/dac.h"

#include <array>

#include "pc/internal.h"
#include "pc/ports.h"

// The VGA DAC. Writing 3C8h sets the write index, writing 3C7h the read index; each access of
// 3C9h moves through red, green, blue of the entry and then to the next entry, 255 wrapping to 0.
// Writing an index starts again at red. A written component takes effect at once (six bits kept).
// Reading 3C7h gives the DAC state (3 after a read index, 0 after a write index); reading 3C8h
// gives the write index.

namespace {

constexpr std::uint8_t kStateReading = 0x03;
constexpr std::uint8_t kStateWriting = 0x00;

struct DacCursor {
    std::uint8_t entry = 0;
    std::uint8_t component = 0; // 0 red, 1 green, 2 blue

    std::size_t position() const { return std::size_t{entry} * 3 + component; }
    void advance() {
        if (++component == 3) {
            component = 0;
            ++entry; // wraps 255 -> 0
        }
    }
};

std::array<std::uint8_t, kDacBytes> table{};
std::uint64_t changeCount = 0;
DacCursor readCursor;
DacCursor writeCursor;
std::uint8_t state = kStateWriting;

} // namespace

const std::uint8_t* dacTable() {
    return table.data();
}

std::uint64_t dacChangeCount() {
    return changeCount;
}

void dacReset() {
    table.fill(0);
    readCursor = {};
    writeCursor = {};
    state = kStateWriting;
}

std::uint8_t dacPortRead(std::uint16_t port) {
    switch (port) {
    case kDacReadIndex:
        return state;
    case kDacWriteIndex:
        return writeCursor.entry;
    default: {
        const std::uint8_t value = table[readCursor.position()];
        readCursor.advance();
        return value;
    }
    }
}

void dacPortWrite(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case kDacReadIndex:
        readCursor = {value, 0};
        state = kStateReading;
        break;
    case kDacWriteIndex:
        writeCursor = {value, 0};
        state = kStateWriting;
        break;
    default: {
        std::uint8_t& component = table[writeCursor.position()];
        const std::uint8_t sixBits = value & kDacComponentMask;
        if (component != sixBits) {
            component = sixBits;
            ++changeCount;
        }
        writeCursor.advance();
        break;
    }
    }
}
