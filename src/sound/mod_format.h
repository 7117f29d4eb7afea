#pragma once
// The 31-instrument MOD layout as far as the kit checks it before libopenmpt reads the file.
#include <cstddef>
#include <cstdint>

constexpr std::size_t kModSignatureOffset = 1080;
constexpr std::size_t kModHeaderBytes = 1084; // title, 31 samples, orders, signature
constexpr std::size_t kModSongLengthOffset = 950;
constexpr std::size_t kModOrdersOffset = 952;
constexpr int kModMaxOrders = 128;
constexpr int kModRowsPerPattern = 64;
constexpr int kModBytesPerNote = 4;

// The channel count the signature at offset 1080 stands for ("M.K.", "M!K!", "FLT4", "OCTA",
// "nCHN", "nnCH", "TDZn"), 0 when it is none of them.
int modSignatureChannels(const std::uint8_t* signature);

enum class ModImageCheck { Valid, NotModule, Truncated };

// Whether an image holds a 31-instrument MOD whose header and pattern data are all there.
// Sample data may end early (common in the wild; it plays as silence).
ModImageCheck modCheckImage(const std::uint8_t* data, std::size_t bytes);
