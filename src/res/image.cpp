// Picture members: width, height, then run-length tokens decoded straight into the record.
#include "res/image.h"
#include "pc/heap.h"
#include "res/library.h"

namespace {

constexpr std::uint8_t kRunMarker = 0xFF;
constexpr std::uint32_t kImageHeaderBytes = 4;

} // namespace

Image* loadImage(const char* name) {
    if (!libFindMember(name)) {
        return nullptr;
    }
    auto width = static_cast<std::uint16_t>(libReadWord());
    auto height = static_cast<std::uint16_t>(libReadWord());
    std::uint32_t pixelCount = std::uint32_t{width} * height;
    // The record's size is a 16-bit quantity; a larger picture would wrap it, so it is refused.
    if (pixelCount > kMaxImagePixels) {
        libEndMember();
        return nullptr;
    }
    auto* record = static_cast<std::uint8_t*>(heapAlloc(pixelCount + kImageHeaderBytes));
    if (record == nullptr) {
        libEndMember();
        return nullptr;
    }
    record[0] = static_cast<std::uint8_t>(width);
    record[1] = static_cast<std::uint8_t>(width >> 8);
    record[2] = static_cast<std::uint8_t>(height);
    record[3] = static_cast<std::uint8_t>(height >> 8);
    std::uint8_t* pixels = record + kImageHeaderBytes;
    // Every token writes at least one pixel, so the loop ends even on a member cut short: the
    // readers' -1 reads as a run of 0xFFFF pixels of colour 0xFF.
    std::uint32_t written = 0;
    while (written < pixelCount) {
        auto b = static_cast<std::uint8_t>(libReadByte());
        if (b != kRunMarker) {
            pixels[written++] = b;
            continue;
        }
        auto count = static_cast<std::uint16_t>(libReadWord());
        if (count == 0) {
            pixels[written++] = kRunMarker;
            continue;
        }
        auto value = static_cast<std::uint8_t>(libReadByte());
        std::uint32_t end = written + count;
        if (end > pixelCount) {
            end = pixelCount;
        }
        while (written < end) {
            pixels[written++] = value;
        }
    }
    libEndMember();
    return reinterpret_cast<Image*>(record);
}

int freeImage(Image* image) {
    heapFree(image);
    return 1;
}
