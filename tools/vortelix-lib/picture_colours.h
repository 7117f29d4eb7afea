#pragma once
// A picture's colours against the palette the program shows it with: a PNG whose palette a
// paint program reordered keeps its colours when packed, rather than its indices.
#include "libwriter.h"

#include <string>

namespace libwriter {

// The picture's indices for the palette it is shown with (shownWith, 768 bytes), given the
// colours its PNG gave them (pngPalette, 3 bytes an entry). An index whose PNG colour is
// shownWith's at that index stays; any other takes the first index of shownWith holding its
// exact colour; an index past the PNG's palette has no colour and stays as it is. Throws, naming
// path and the first pixel's place, when a colour used is not in shownWith.
Picture pictureInPalette(const Picture& picture, const Bytes& pngPalette, const Bytes& shownWith,
                         const std::string& path);

} // namespace libwriter
