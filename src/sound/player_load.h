#pragma once
// The part of moduleLoad that works on bytes in memory (the fuzzer's way in).
#include <cstddef>
#include <cstdint>

#include "sound/sound.h"

// Checks and loads a MOD image into a new module; 0 and *module set, or the kit's error code
// (nothing is left allocated then).
std::uint16_t moduleFromImage(const std::uint8_t* data, std::size_t bytes, ModuleHandle* module);
