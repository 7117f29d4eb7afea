// The reader hands out a member's bytes from one stream over the whole file: the size bounds
// where a read may start, the file's end where it may take bytes.
#include "res/member_cursor.h"

#include "pc/little_endian.h"

namespace {

int byteAt(const MemberCursor& cursor, std::int64_t at) {
    return at < static_cast<std::int64_t>(cursor.rest.size())
               ? cursor.rest[static_cast<std::size_t>(at)]
               : -1;
}

} // namespace

MemberCursor memberCursor(ByteSpan file, std::int32_t offset, std::int32_t size) {
    MemberCursor cursor;
    cursor.size = size;
    if (offset >= 0 && static_cast<std::size_t>(offset) <= file.size()) {
        cursor.rest = file.subspan(static_cast<std::size_t>(offset));
    }
    return cursor;
}

std::int16_t memberReadByte(MemberCursor* cursor) {
    if (cursor->position >= cursor->size) {
        return -1;
    }
    int c = byteAt(*cursor, cursor->position);
    ++cursor->position;
    return static_cast<std::int16_t>(c);
}

std::int16_t memberReadWord(MemberCursor* cursor) {
    if (cursor->position >= cursor->size) {
        return -1;
    }
    int low = byteAt(*cursor, cursor->position);
    int high = byteAt(*cursor, cursor->position + 1);
    cursor->position += 2;
    // The file ending inside the word reads as the end, like a byte read there.
    if (low < 0 || high < 0) {
        return -1;
    }
    const std::uint8_t word[2] = {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high)};
    return static_cast<std::int16_t>(readLe16(word));
}
