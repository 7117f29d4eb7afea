#pragma once
// The resource library reader: at most one library open, at most one member being read.
#include <cstdint>

int libOpen(const char* path);       // 1 or 0
int libClose();                      // 1 or 0
int libFindMember(const char* name); // 1 or 0
std::int16_t libReadByte();          // 0..255, or -1
std::int16_t libReadWord();          // little-endian signed 16-bit, or -1
int libEndMember();                  // 1 or 0
