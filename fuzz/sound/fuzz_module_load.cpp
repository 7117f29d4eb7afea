// Any bytes as a module image: refused with a code, or loaded, played a little, sought and freed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/heap.h"
#include "sound/errors.h"
#include "sound/kit.h"
#include "sound/player_load.h"
#include "sound/sound.h"
#include "support/mod_writer.h"

namespace {

// Random bytes seldom spell a MOD header, so most inputs are written over a valid module: byte 0
// even, bytes 1-2 the offset (big-endian), byte 3 odd to end the image where the input ends.
std::vector<std::uint8_t> imageFor(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || (data[0] & 1) != 0) {
        return std::vector<std::uint8_t>(data + (size > 0 ? 1 : 0), data + size);
    }
    static const std::vector<std::uint8_t> base =
        buildMod({.channels = 6, .orders = {0, 2, 1, 2}, .sampleBytes = 256});
    std::vector<std::uint8_t> image = base;
    const std::size_t offset = ((std::size_t{data[1]} << 8) | data[2]) % image.size();
    const std::size_t bytes = std::min(size - 4, image.size() - offset);
    std::copy(data + 4, data + 4 + bytes, image.begin() + static_cast<std::ptrdiff_t>(offset));
    if ((data[3] & 1) != 0) {
        image.resize(offset + bytes);
    }
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> image = imageFor(data, size);
    const std::size_t blocksBefore = heapLiveBlocks();
    ModuleHandle module = nullptr;
    const std::uint16_t code = moduleFromImage(image.data(), image.size(), &module);
    if (code != kErrOk) {
        if (module != nullptr || heapLiveBlocks() != blocksBefore) {
            __builtin_trap(); // a refusal leaves nothing behind
        }
        return 0;
    }
    mixerSetFormat(AudioFormat{8000, 2, 16});
    std::vector<std::uint8_t> buffer(2048);
    modulePlay(module, 0);
    deviceSetPanning(0, -64);
    mixerFill(buffer.data(), buffer.size());
    playerSetPosition(-1);
    PlayerInfo* info = nullptr;
    if (playerGetInfo(&info) != kErrOk || info->position >= module->songLength) {
        __builtin_trap();
    }
    mixerFill(buffer.data(), buffer.size());
    moduleFree(module);
    if (heapLiveBlocks() != blocksBefore || heapCheck() != 1) {
        __builtin_trap();
    }
    return 0;
}
