// VORTELIX.CFG: the seven settings as little-endian 16-bit words, in the order of SoundConfig.
#include "sound/config.h"

#include <cstddef>

#include "pc/dos_files.h"
#include "pc/little_endian.h"
#include "sound/errors.h"
#include "sound/sound.h"

SoundConfig soundConfig;

namespace {

constexpr std::size_t kConfigWords = 7;
constexpr std::size_t kConfigBytes = kConfigWords * 2;

// The fields in file order, as their raw 16-bit words.
void storeWord(SoundConfig& config, std::size_t index, std::uint16_t word) {
    const auto value = static_cast<std::int16_t>(word);
    switch (index) {
    case 0:
        config.deviceNumber = value;
        break;
    case 1:
        config.cardType = value;
        break;
    case 2:
        config.ioPort = word;
        break;
    case 3:
        config.irqNumber = value;
        break;
    case 4:
        config.dmaChannel = value;
        break;
    case 5:
        config.mixingRate = word;
        break;
    default:
        config.outputMode = word;
        break;
    }
}

std::uint16_t loadWord(const SoundConfig& config, std::size_t index) {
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

} // namespace

void soundSetDefaults() {
    soundConfig = SoundConfig{};
}

std::uint16_t soundFileExists(const char* fileName, std::int16_t* exists) {
    const DosResult file = dosOpenForReading(fileName);
    // Something under the name that is not a file (a FIFO, a device) counts, so that loading it
    // reports it before the setup asks questions whose answers could not be saved there.
    *exists = file.error == 0 || file.error == kDosErrorNotAFile ? 1 : 0;
    if (file.error == 0) {
        dosClose(file.value);
    }
    return kErrOk;
}

std::uint16_t soundReadConfigFile(const char* fileName) {
    const DosResult file = dosOpenForReading(fileName);
    if (file.error != 0) {
        return soundFileErrorCode(file.error, FileAccess::Other);
    }
    // Only the first 14 bytes are ever read; whatever follows is ignored.
    unsigned char bytes[kConfigBytes];
    const DosResult got = dosRead(file.value, bytes, kConfigBytes);
    dosClose(file.value);
    if (got.error != 0) {
        return soundFileErrorCode(got.error, FileAccess::Reading);
    }
    // Each word goes in as it is read, so a short file keeps the ones before the short one.
    const auto words = static_cast<std::size_t>(got.value) / 2;
    for (std::size_t i = 0; i < words; ++i) {
        storeWord(soundConfig, i, readLe16(bytes + 2 * i));
    }
    return words < kConfigWords ? kErrUnexpectedEof : kErrOk;
}

std::uint16_t soundWriteConfigFile(const char* fileName) {
    const DosResult file = dosCreate(fileName);
    if (file.error != 0) {
        return soundFileErrorCode(file.error, FileAccess::Other);
    }
    unsigned char bytes[kConfigBytes];
    for (std::size_t i = 0; i < kConfigWords; ++i) {
        writeLe16(bytes + 2 * i, loadWord(soundConfig, i));
    }
    // One write, as DOS did it: fewer bytes written than asked means the disk is full.
    const DosResult written = dosWrite(file.value, bytes, kConfigBytes);
    // A failed write leaves the old file (or none) as it was, never a part of the new one.
    if (written.error != 0) {
        dosCloseDiscarding(file.value);
        return soundFileErrorCode(written.error, FileAccess::Writing);
    }
    if (static_cast<std::size_t>(written.value) < kConfigBytes) {
        dosCloseDiscarding(file.value);
        return kErrDiskFull;
    }
    const DosResult closed = dosClose(file.value);
    if (closed.error != 0) {
        return soundFileErrorCode(closed.error, FileAccess::Writing);
    }
    return kErrOk;
}

std::uint16_t soundLoadConfig(const char* fileName) {
    const std::uint16_t code = soundReadConfigFile(fileName);
    if (code != kErrOk) {
        soundError(code);
    }
    return kErrOk;
}

std::uint16_t soundSaveConfig(const char* fileName) {
    const std::uint16_t code = soundWriteConfigFile(fileName);
    if (code != kErrOk) {
        soundError(code);
    }
    return kErrOk;
}
