// VORTELIX.CFG of any content: the loading core reads what the file holds, word by word, and
// never reports through soundError; a save of what it read gives the same words back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "pc/little_endian.h"
#include "sound/config.h"
#include "sound/errors.h"
#include "sound/sound.h"

// The loading core returns its codes; reaching the kit's fatal exit from it is a fault.
void soundError(std::uint16_t) {
    __builtin_trap();
}

namespace {

char scratchName[] = "/tmp/fuzz_config_load-XXXXXX";

void removeScratch() {
    unlink(scratchName);
}

// The file each input is written to; removed when the fuzzer exits.
const char* scratchPath() {
    static const bool made = [] {
        const int fd = mkstemp(scratchName);
        if (fd < 0)
            std::abort();
        close(fd);
        std::atexit(removeScratch);
        return true;
    }();
    return made ? scratchName : nullptr;
}

std::uint16_t word(const SoundConfig& config, int index) {
    switch (index) {
    case 0:
        return static_cast<std::uint16_t>(config.deviceNumber);
    case 1:
        return static_cast<std::uint16_t>(config.cardType);
    case 2:
        return config.ioPort;
    case 3:
        return static_cast<std::uint16_t>(config.irqNumber);
    case 4:
        return static_cast<std::uint16_t>(config.dmaChannel);
    case 5:
        return config.mixingRate;
    default:
        return config.outputMode;
    }
}

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = scratchPath();
    const int fd = open(path, O_WRONLY | O_TRUNC);
    if (fd < 0)
        return 0;
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (!written)
        return 0;

    soundSetDefaults();
    const SoundConfig defaults = soundConfig;
    const std::uint16_t code = soundReadConfigFile(path);
    check(code == (size >= 14 ? kErrOk : kErrUnexpectedEof));
    for (int i = 0; i < 7; ++i) {
        const auto at = static_cast<std::size_t>(2 * i);
        const std::uint16_t expected = at + 2 <= size ? readLe16(data + at) : word(defaults, i);
        check(word(soundConfig, i) == expected);
    }

    const SoundConfig loaded = soundConfig;
    check(soundWriteConfigFile(path) == kErrOk);
    soundSetDefaults();
    check(soundReadConfigFile(path) == kErrOk);
    for (int i = 0; i < 7; ++i)
        check(word(soundConfig, i) == word(loaded, i));
    return 0;
}
