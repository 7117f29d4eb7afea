// The audio thread's path, the mixer's fill through the player and its timeline, allocates
// nothing once a song plays: an allocation there can wait on the allocator's lock behind the
// main flow and miss the output's deadline. Every operator new of this program is counted,
// libopenmpt's included, so this is an executable of its own.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#include "sound/errors.h"
#include "sound/kit.h"
#include "sound/player_load.h"
#include "sound/sound.h"
#include "support/mod_writer.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

void* allocate(std::size_t bytes) {
    if (counting.load()) {
        allocations.fetch_add(1);
    }
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void* allocateAligned(std::size_t bytes, std::align_val_t alignment) {
    if (counting.load()) {
        allocations.fetch_add(1);
    }
    const auto align = static_cast<std::size_t>(alignment);
    void* block = std::aligned_alloc(align, (bytes + align - 1) / align * align);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

} // namespace

void* operator new(std::size_t bytes) {
    return allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return allocate(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t bytes, std::align_val_t alignment) {
    return allocateAligned(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
    return allocateAligned(bytes, alignment);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}

namespace {

struct FillCase {
    const char* what;
    AudioFormat format;
    std::size_t fillBytes; // what one call of the output's callback asks for
};

// Ten seconds of a song of several positions (a new row every 120 ms, so the timeline takes
// spans all along), in the sizes outputs ask for. It stays within the song's first pass:
// libopenmpt allocates as a repeating song jumps back to its start.
TEST(AudioThread, TheMixersFillAllocatesNothing) {
    const FillCase cases[] = {
        {"16-bit stereo, a PulseAudio-sized fill", {44100, 2, 16}, 4096},
        {"8-bit mono, small fills", {22050, 1, 8}, 100},
        {"16-bit stereo, fills past the mixer's chunk", {48000, 2, 16}, 12000},
    };
    const std::vector<std::uint8_t> image = buildMod({.channels = 4, .orders = {0, 1, 2, 1}});
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        mixerSetFormat(c.format);
        ModuleHandle module = nullptr;
        ASSERT_EQ(moduleFromImage(image.data(), image.size(), &module), kErrOk);
        ASSERT_EQ(modulePlay(module, 0), kErrOk);
        static std::array<std::uint8_t, 12000> buffer;
        const std::size_t bytesPerSecond = c.format.rateHz * c.format.frameBytes();
        mixerFill(buffer.data(), c.fillBytes); // the player's first call sets itself up
        allocations = 0;
        counting = true;
        for (std::size_t done = 0; done < 10 * bytesPerSecond; done += c.fillBytes) {
            mixerFill(buffer.data(), c.fillBytes);
        }
        counting = false;
        EXPECT_EQ(allocations.load(), 0);
        PlayerInfo* info = nullptr;
        ASSERT_EQ(playerGetInfo(&info), kErrOk);
        EXPECT_GT(info->position, 0) << "the song moved on as it was mixed";
        moduleFree(module);
    }
}

} // namespace
