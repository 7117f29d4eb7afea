#include "sound/setup_keys.h"

namespace {
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kSequenceStart = '[';
constexpr unsigned char kArrowUp = 'A';
constexpr unsigned char kArrowDown = 'B';
} // namespace

std::size_t setupDecodeKey(const unsigned char* bytes, std::size_t count, bool endOfInput,
                           SetupKey* key) {
    if (count == 0) {
        return 0;
    }
    const unsigned char first = bytes[0];
    if (first == kEscape) {
        // ESC [ A and ESC [ B are arrows; an ESC followed by anything else is Esc alone and the
        // bytes after it are keys of their own.
        if (count < kSetupLongestKeyBytes && !endOfInput &&
            (count == 1 || bytes[1] == kSequenceStart)) {
            return 0;
        }
        if (count >= 3 && bytes[1] == kSequenceStart &&
            (bytes[2] == kArrowUp || bytes[2] == kArrowDown)) {
            *key = {bytes[2] == kArrowUp ? SetupKeyKind::Up : SetupKeyKind::Down, 0};
            return 3;
        }
        *key = {SetupKeyKind::Escape, 0};
        return 1;
    }
    if (first == kCarriageReturn || first == kLineFeed) {
        *key = {SetupKeyKind::Enter, 0};
    } else if (first == kBackspace || first == kDelete) {
        *key = {SetupKeyKind::Backspace, 0};
    } else {
        *key = {SetupKeyKind::Character, first};
    }
    return 1;
}
