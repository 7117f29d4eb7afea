/*
 * Takes the virtual display's state as it stands at the call and writes it out as a raw dump, a
 * PNG or the text page, handing any failure back to the caller.
 */
#include "host/sim/capture.h"

#include "host/capture/screen_image.h"
#include "pc/adapter.h"
#include "pc/dac.h"

std::vector<std::uint8_t> captureDump() {
    std::vector<std::uint8_t> dump = screenImage().pixels;
    const std::uint8_t* dac = dacTable();
    // After the 307200 screen bytes, so the palette starts at that offset.
    dump.insert(dump.end(), dac, dac + kDacBytes);
    return dump;
}

OutputResult writeDumpFile(const std::string& path) {
    const std::vector<std::uint8_t> dump = captureDump();
    return writeOutputFile(path, dump.data(), dump.size());
}

OutputResult writeSnapFile(const std::string& path) {
    return writeScreenPng(path, screenImage());
}

OutputResult writeTextFile(const std::string& path) {
    return writeOutputFile(path, textMemory(), kTextMemoryBytes);
}
