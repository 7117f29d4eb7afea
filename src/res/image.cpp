// Picture members decoded straight into the record, which is one heap block.
#include "res/image.h"

#include "pc/heap.h"
#include "res/library.h"

Image* loadImage(const char* name) {
    if (!libFindMember(name)) {
        return nullptr;
    }
    MemberCursor* member = libMemberCursor();
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // From here on every exit must end the member, because libFindMember refuses a new one while
    // it is open.
    if (!decodeImageSize(member, &width, &height)) {
        libEndMember();
        return nullptr;
    }
    // Widening width first keeps the product in 32 bits; the size check has capped it at 65,531,
    // so adding the 4-byte header gives at most 65,535.
    std::uint32_t pixelCount = std::uint32_t{width} * height;
    auto* record = static_cast<std::uint8_t*>(heapAlloc(pixelCount + kImageHeaderBytes));
    if (record == nullptr) {
        libEndMember();
        return nullptr;
    }
    encodeImageHeader(std::span<std::uint8_t, kImageHeaderBytes>(record, kImageHeaderBytes), width,
                      height);
    decodeImagePixels(member, {record + kImageHeaderBytes, pixelCount});
    libEndMember();
    return reinterpret_cast<Image*>(record);
}

int freeImage(Image* image) {
    heapFree(image);
    return 1;
}
