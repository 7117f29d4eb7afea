/*
 * Writes the virtual display's state to files: raw pixels with the DAC table, a PNG, or text
 * memory byte for byte.
 */
#include "host/sim/capture.h"

#include <algorithm>
#include <cstdio>

#include "host/capture/screen_image.h"
#include "pc/adapter.h"
#include "pc/dac.h"

namespace {

bool writeBytes(const std::string& path, const std::uint8_t* bytes, std::size_t count) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes, 1, count, file) == count;
    // The close comes first so that it also runs after a short write; its own failure counts, as
    // buffered bytes may only be written then.
    return std::fclose(file) == 0 && written;
}

} // namespace

std::vector<std::uint8_t> captureDump() {
    std::vector<std::uint8_t> dump = screenImage().pixels;
    const std::uint8_t* dac = dacTable();
    // The table starts at byte 307200, after 640 x 480 pixels.
    dump.insert(dump.end(), dac, dac + kDacBytes);
    return dump;
}

bool writeDumpFile(const std::string& path) {
    const std::vector<std::uint8_t> dump = captureDump();
    return writeBytes(path, dump.data(), dump.size());
}

bool writeSnapFile(const std::string& path) {
    return writeScreenPng(path, screenImage());
}

bool writeTextFile(const std::string& path) {
    return writeBytes(path, textMemory(), kTextMemoryBytes);
}
