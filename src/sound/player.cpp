// The MOD player over libopenmpt: loading, playback control and the player's status.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pc/dos_files.h"
#include "pc/dos_names.h"
#include "pc/heap.h"
#include "pc/heap_owned.h"
#include "pc/host_hooks.h"
#include "pc/trace.h"
#include "sound/errors.h"
#include "sound/kit.h"
#include "sound/mod_format.h"
#include "sound/now_playing.h"
#include "sound/player_load.h"
#include "sound/position_timeline.h"
#include "sound/sound.h"

// The kit's data for one module; lives in a heap block so the program's heap check covers it.
struct ModuleRecord {
    // libopenmpt reports loader warnings here for the module's lifetime; the kit says nothing.
    std::ostream silentLog{nullptr};
    openmpt::module_ext player;
    openmpt::ext::interactive2* interactive = nullptr;
    std::string fileName;      // as moduleLoad was given it; empty for one made from bytes
    std::int64_t lengthUs = 0; // one pass through the song

    ModuleRecord(const std::uint8_t* data, std::size_t bytes) : player(data, bytes, silentLog) {
        interactive = static_cast<openmpt::ext::interactive2*>(
            player.get_interface(openmpt::ext::interactive2_id));
    }
};

ModulePlayer modPlayer = {"Protracker Module Player"};

namespace {

constexpr std::uint16_t kFullVolume = 64;
constexpr std::int16_t kFullPanning = 64;
// Far beyond any 31-instrument MOD (patterns and samples stay under 5 MiB); a larger file is
// not one and is not read into memory.
constexpr std::size_t kMaxModuleFileBytes = 64u << 20;
constexpr std::size_t kReadChunkBytes = 64u << 10;

// A loaded module and the kit's data for it, both in heap blocks, owned until moduleFree.
struct LiveModule {
    HeapOwned<Module> module;
    HeapOwned<ModuleRecord> record;
};

std::mutex mutex;
std::vector<LiveModule> liveModules;
Module* playing = nullptr;
int interpolationTaps = 1; // the device's, guarded by mutex
PlayerInfo playerInfo;
PositionTimeline timeline; // of the playing song, guarded by mutex
std::atomic<std::uint32_t> playingChanges{0};

// A time libopenmpt gives in seconds, in whole microseconds.
std::int64_t microseconds(double seconds) {
    constexpr double kMicrosecondsPerSecond = 1e6;
    return std::llround(seconds * kMicrosecondsPerSecond);
}

std::vector<LiveModule>::iterator findLive(ModuleHandle module) {
    return std::find_if(liveModules.begin(), liveModules.end(),
                        [module](const LiveModule& live) { return live.module.get() == module; });
}

bool isLive(ModuleHandle module) {
    return module != nullptr && findLive(module) != liveModules.end();
}

// The kit's error boundary: every libopenmpt call runs inside it, so whatever the library throws
// becomes one of the kit's codes instead of ending the process without the kit's message.
// libraryError is the code for libopenmpt's own exceptions.
template <typename Call> std::uint16_t guarded(std::uint16_t libraryError, Call call) noexcept {
    try {
        return call();
    } catch (const openmpt::exception&) {
        return libraryError;
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    } catch (...) {
        return kErrUndefined;
    }
}

std::uint16_t readModuleFile(const char* fileName, std::vector<std::uint8_t>& image) {
    const DosResult file = dosOpenForReading(fileName);
    if (file.error != 0) {
        return soundFileErrorCode(file.error, FileAccess::Reading);
    }
    std::uint16_t code = kErrOk;
    try {
        std::size_t used = 0;
        for (;;) {
            if (used == kMaxModuleFileBytes) {
                code = kErrInvalidModule;
                break;
            }
            image.resize(std::min(used + kReadChunkBytes, kMaxModuleFileBytes));
            const DosResult got = dosRead(file.value, image.data() + used, image.size() - used);
            if (got.error != 0) {
                code = kErrFileRead;
                break;
            }
            used += static_cast<std::size_t>(got.value);
            if (used < image.size()) {
                break; // short only at the end of the file
            }
        }
        image.resize(used);
    } catch (const std::bad_alloc&) {
        code = kErrOutOfMemory;
    }
    dosClose(file.value);
    return code;
}

std::uint16_t loadModule(const char* fileName, ModulePlayer* player, ModuleHandle* module) {
    if (fileName == nullptr || player != &modPlayer) {
        return kErrInvalidArguments;
    }
    std::vector<std::uint8_t> image;
    if (const std::uint16_t code = readModuleFile(fileName, image); code != kErrOk) {
        return code;
    }
    return moduleFromImage(image.data(), image.size(), module);
}

// The device's resampling in place of libopenmpt's own choice for MODs (an 8-tap filter, or
// Paula's output where the library emulates it); the caller holds the kit's lock.
void applyResampling(openmpt::module_ext& player) {
    player.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, interpolationTaps);
    static constexpr const char* kAmigaResampler = "render.resampler.emulate_amiga";
    const std::vector<std::string> ctls = player.get_ctls();
    if (std::find(ctls.begin(), ctls.end(), kAmigaResampler) != ctls.end()) {
        player.ctl_set_boolean(kAmigaResampler, false);
    }
}

PlayedPosition currentPosition(openmpt::module_ext& player) {
    return PlayedPosition{static_cast<std::uint16_t>(std::max(0, player.get_current_order())),
                          static_cast<std::uint16_t>(std::max(0, player.get_current_row()))};
}

// The mixer stops taking samples from the module, if it is the one playing; what it mixed
// already plays out, as a sound card's buffer would.
void stopPlaying(ModuleHandle module) {
    const KitLock lock;
    if (playing == module) {
        playing = nullptr;
        playerInfo = PlayerInfo{};
        ++playingChanges;
    }
}

} // namespace

std::mutex& kitMutex() {
    return mutex;
}

KitLock::KitLock() {
    hostAudioLock();
    mutex.lock();
}

KitLock::~KitLock() {
    mutex.unlock();
    hostAudioUnlock();
}

std::uint16_t moduleFromImage(const std::uint8_t* data, std::size_t bytes, ModuleHandle* module) {
    if (module == nullptr) {
        return kErrInvalidArguments;
    }
    switch (modCheckImage(data, bytes)) {
    case ModImageCheck::NotModule:
        return kErrInvalidModule;
    case ModImageCheck::Truncated:
        return kErrUnexpectedEof;
    case ModImageCheck::Valid:
        break;
    }
    return guarded(kErrInvalidModule, [&]() -> std::uint16_t {
        // What is not handed over on success is given back as the owners go.
        HeapOwned<Module> loaded = heapMake<Module>();
        if (loaded == nullptr) {
            return kErrOutOfMemory;
        }
        HeapOwned<ModuleRecord> record = heapMake<ModuleRecord>(data, bytes);
        if (record == nullptr) {
            return kErrOutOfMemory;
        }
        const std::int32_t orders = record->player.get_num_orders();
        if (orders <= 0 || orders > kModMaxOrders || record->interactive == nullptr ||
            record->player.get_num_channels() <= 0) {
            return kErrInvalidModule;
        }
        record->player.set_repeat_count(-1); // a song loops until it is changed
        record->lengthUs = microseconds(record->player.get_duration_seconds());
        loaded->songLength = static_cast<std::uint16_t>(orders);
        loaded->record = record.get();
        Module* handle = loaded.get();
        liveModules.push_back({std::move(loaded), std::move(record)});
        *module = handle;
        return kErrOk;
    });
}

ModuleHandle moduleLoad(const char* fileName, ModulePlayer* player, void* /*saveSampleInfo*/) {
    traceEvent(std::string("moduleLoad ") + (fileName != nullptr ? fileName : ""));
    ModuleHandle module = nullptr;
    // The file's bytes are gone before soundError, which does not return.
    if (const std::uint16_t code = loadModule(fileName, player, &module); code != kErrOk) {
        soundError(code);
    }
    module->record->fileName = fileName;
    return module;
}

std::uint16_t modulePlay(ModuleHandle module, std::uint16_t /*reservedChannels*/) {
    traceEvent("modulePlay");
    if (!isLive(module)) {
        return kErrInvalidArguments;
    }
    const KitLock lock;
    return guarded(kErrInvalidModule, [&]() -> std::uint16_t {
        module->record->player.set_position_order_row(0, 0);
        applyResampling(module->record->player);
        playing = module;
        playerInfo = PlayerInfo{};
        ++playingChanges;
        timeline.startSong();
        hostAudioDiscardAhead(); // the song is heard from its start, not after the old one's tail
        return kErrOk;
    });
}

std::uint16_t moduleStop(ModuleHandle module) {
    traceEvent("moduleStop");
    if (!isLive(module)) {
        return kErrInvalidArguments;
    }
    stopPlaying(module);
    return kErrOk;
}

std::uint16_t moduleFree(ModuleHandle module) {
    traceEvent("moduleFree");
    if (!isLive(module)) {
        return kErrInvalidArguments;
    }
    stopPlaying(module); // freeing a playing module stops it first
    liveModules.erase(findLive(module));
    return kErrOk;
}

std::uint16_t playerGetInfo(PlayerInfo** info) {
    if (info == nullptr) {
        return kErrInvalidArguments;
    }
    const KitLock lock;
    if (playing == nullptr) {
        return kErrNoChannels;
    }
    return guarded(kErrUndefined, [&]() -> std::uint16_t {
        openmpt::module_ext& player = playing->record->player;
        playerInfo.channelCount = static_cast<std::uint16_t>(player.get_num_channels());
        // What the speaker plays now: the output holds samples mixed after it.
        const std::uint32_t latencyFrames = hostAudioLatencyFrames();
        const std::optional<PlayedPosition> heard =
            latencyFrames > 0 ? timeline.heard(latencyFrames) : std::nullopt;
        const PlayedPosition at = heard ? *heard : currentPosition(player);
        playerInfo.position = at.position;
        playerInfo.row = at.row;
        *info = &playerInfo;
        return kErrOk;
    });
}

std::uint16_t playerSetPosition(std::int16_t position) {
    traceEvent("playerSetPosition " + std::to_string(position));
    const KitLock lock;
    if (playing == nullptr) {
        return kErrNoChannels;
    }
    const std::int32_t songLength = playing->songLength;
    std::int32_t order = position;
    if (order < 0) {
        order = songLength - 1;
    } else if (order >= songLength) {
        order = 0;
    }
    return guarded(kErrInvalidArguments, [&]() -> std::uint16_t {
        playing->record->player.set_position_order_row(order, 0);
        hostAudioDiscardAhead();
        return kErrOk;
    });
}

std::uint16_t deviceSetMasterVolume(std::uint16_t volume) {
    traceEvent("deviceSetMasterVolume " + std::to_string(volume));
    if (volume > kFullVolume) {
        return kErrInvalidArguments;
    }
    const KitLock lock;
    if (mixerSetMasterVolume(volume)) {
        hostAudioRemixAhead(mixerRemix);
    }
    return kErrOk;
}

std::uint16_t deviceSetPanning(std::uint16_t channel, std::int16_t panning) {
    traceEvent("deviceSetPanning " + std::to_string(channel) + " " + std::to_string(panning));
    if (panning < -kFullPanning || panning > kFullPanning) {
        return kErrInvalidArguments;
    }
    const KitLock lock;
    if (playing == nullptr) {
        return kErrNoChannels;
    }
    return guarded(kErrInvalidChannel, [&]() -> std::uint16_t {
        ModuleRecord* record = playing->record;
        if (channel >= record->player.get_num_channels()) {
            return kErrInvalidChannel;
        }
        record->interactive->set_channel_panning(channel, panning / double{kFullPanning});
        return kErrOk;
    });
}

std::size_t playerRender(std::uint32_t rateHz, int channels, float* samples, std::size_t frames) {
    if (playing == nullptr || frames == 0) {
        return 0;
    }
    // The mixer runs on the host's audio thread; nothing may escape it.
    try {
        openmpt::module_ext& player = playing->record->player;
        const auto rate = static_cast<std::int32_t>(rateHz);
        const PlayedPosition at = currentPosition(player);
        const std::size_t rendered = channels == 2
                                         ? player.read_interleaved_stereo(rate, frames, samples)
                                         : player.read(rate, frames, samples);
        timeline.mixed(at, frames); // the mixer fills the rest of the chunk with silence
        return rendered;
    } catch (...) {
        return 0;
    }
}

void playerSetInterpolation(int taps) {
    const KitLock lock;
    interpolationTaps = taps; // taken by modulePlay: soundInit comes before any song plays
}

void playerHalt() {
    const std::lock_guard lock(mutex);
    if (playing != nullptr) {
        ++playingChanges;
    }
    playing = nullptr;
    playerInfo = PlayerInfo{};
}

std::uint32_t nowPlayingChanges() {
    return playingChanges.load();
}

NowPlaying nowPlaying() {
    const std::lock_guard lock(mutex);
    if (playing == nullptr) {
        return {};
    }
    return {playing->record->fileName, playing->record->lengthUs};
}

std::int64_t nowPlayingPositionUs() {
    const KitLock lock;
    if (playing == nullptr) {
        return 0;
    }
    try {
        return microseconds(playing->record->player.get_position_seconds());
    } catch (...) {
        return 0; // the kit's boundary: a position it cannot tell is the start
    }
}
