// Palette members: the 768 bytes of the palette as held in memory.
#include "pc/heap.h"
#include "res/image.h"
#include "res/library.h"

Palette* loadPalette(const char* name) {
    if (!libFindMember(name)) {
        return nullptr;
    }
    auto* palette = static_cast<Palette*>(heapAlloc(sizeof(Palette)));
    if (palette == nullptr) {
        libEndMember();
        return nullptr;
    }
    decodePalette(libMemberCursor(), palette->rgb);
    libEndMember();
    return palette;
}

int freePalette(Palette* palette) {
    heapFree(palette);
    return 1;
}
