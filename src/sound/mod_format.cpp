/*
 * Decides from the raw bytes whether an image is a playable MOD, before libopenmpt sees it. The
 * signature gives a channel count, which together with the highest pattern played gives the size
 * the image must have. Nothing is kept between calls.
 */
#include "sound/mod_format.h"

namespace {

bool isDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}
bool isNonZeroDigit(std::uint8_t c) {
    return c >= '1' && c <= '9';
}

// Compares exactly four bytes, as the signature in the image has no terminator.
bool signatureIs(const std::uint8_t* signature, const char* text) {
    for (int i = 0; i < 4; ++i) {
        if (signature[i] != static_cast<std::uint8_t>(text[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

int modSignatureChannels(const std::uint8_t* signature) {
    if (signatureIs(signature, "M.K.") || signatureIs(signature, "M!K!") ||
        signatureIs(signature, "FLT4")) {
        return 4;
    }
    if (signatureIs(signature, "OCTA")) {
        return 8;
    }
    if (isNonZeroDigit(signature[0]) && signature[1] == 'C' && signature[2] == 'H' &&
        signature[3] == 'N') {
        return signature[0] - '0';
    }
    // "12CH" gives 12; "00CH" gives 0, which modCheckImage takes as no signature.
    if (isDigit(signature[0]) && isDigit(signature[1]) && signature[2] == 'C' &&
        signature[3] == 'H') {
        const int channels = (signature[0] - '0') * 10 + (signature[1] - '0');
        return channels;
    }
    if (signature[0] == 'T' && signature[1] == 'D' && signature[2] == 'Z' &&
        isNonZeroDigit(signature[3])) {
        return signature[3] - '0';
    }
    return 0;
}

// The size check comes first because the signature, song length and orders are all read from
// within the 1084 header bytes.
ModImageCheck modCheckImage(const std::uint8_t* data, std::size_t bytes) {
    if (data == nullptr || bytes < kModHeaderBytes) {
        return ModImageCheck::NotModule;
    }
    const int channels = modSignatureChannels(data + kModSignatureOffset);
    const int songLength = data[kModSongLengthOffset];
    if (channels == 0 || songLength == 0 || songLength > kModMaxOrders) {
        return ModImageCheck::NotModule;
    }
    // The patterns the song plays must all be there; entries past the song length are often
    // left over from editing, so they are not counted.
    int highestPattern = 0;
    for (int order = 0; order < songLength; ++order) {
        const int pattern = data[kModOrdersOffset + order];
        if (pattern > highestPattern) {
            highestPattern = pattern;
        }
    }
    // Patterns count from 0, hence the + 1: highest pattern 3 with 4 channels needs 4 * 64 * 4 * 4
    // = 4096 bytes.
    const std::size_t patternBytes = static_cast<std::size_t>(highestPattern + 1) *
                                     kModRowsPerPattern * static_cast<std::size_t>(channels) *
                                     kModBytesPerNote;
    // Cannot wrap below zero, as shorter images were turned away above.
    if (bytes - kModHeaderBytes < patternBytes) {
        return ModImageCheck::Truncated;
    }
    return ModImageCheck::Valid;
}
