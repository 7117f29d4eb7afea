#pragma once
// Palette-indexed PNG files: the pixel indices are the picture; the PNG palette is for viewing.
#include "libwriter.h"

#include <string>

namespace libwriter {

// The indices of a palette-indexed PNG (bit depth 1 to 8), and when palette is given its PNG
// palette there (3 bytes, red, green, blue, for each of its 1 to 256 entries). Throws for an
// unreadable file, a PNG of any other colour type, or one wider or higher than 65535.
Picture readIndexedPng(const std::string& path, Bytes* palette = nullptr);
// Writes an 8-bit palette-indexed PNG showing the indices through palette (768 bytes, 0..255
// components). Width and height must be at least 1. Throws when the file cannot be written.
void writeIndexedPng(const std::string& path, const Picture& picture, const Bytes& palette);

} // namespace libwriter
