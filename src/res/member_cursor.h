#pragma once
// Reading a member out of the bytes of a library file, with the reader's rules for its end.
#include <cstdint>
#include <span>

using ByteSpan = std::span<const std::uint8_t>;

// The open member: the file from the member's offset on (empty when the offset lies outside the
// file), its recorded size, and the count of bytes handed out so far.
struct MemberCursor {
    ByteSpan rest;
    std::int32_t size = 0;
    // Wider than the size so a word read at the last byte cannot overflow it.
    std::int64_t position = 0;
};

// The member at offset with the recorded size, read position 0.
MemberCursor memberCursor(ByteSpan file, std::int32_t offset, std::int32_t size);
// The next byte 0..255; -1 once the position reaches the size, or where the file ends (the
// position still advances then).
std::int16_t memberReadByte(MemberCursor* cursor);
// The next two bytes, low first, as a signed value; -1 as for a byte. A word that starts at the
// member's last byte takes its high byte from the file after the member, as the stream does.
std::int16_t memberReadWord(MemberCursor* cursor);
