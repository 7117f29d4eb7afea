#pragma once
// The resource library reader: at most one library open, at most one member being read.
#include <cstdint>

#include "res/member_cursor.h"

// Opens the library at path and reads its header; 0 when one is already open, the file cannot
// be read, or its last 4 bytes do not point at a "LIB" header.
int libOpen(const char* path);
// Ends any open member and closes the library; 0 when none is open.
int libClose();
// Opens the first member whose name equals name ignoring case (up to 12 characters), read
// position 0; 0 when no library is open, a member is open, or no entry matches.
int libFindMember(const char* name);
// The open member's next byte 0..255, or -1 at its end, at the file's end, or with none open.
std::int16_t libReadByte();
// The next two bytes as a little-endian signed 16-bit value, or -1 as for libReadByte.
std::int16_t libReadWord();
// The open member's read state, for the loaders to decode from; nullptr with none open.
MemberCursor* libMemberCursor();
// Ends the open member; 0 when none is open.
int libEndMember();
