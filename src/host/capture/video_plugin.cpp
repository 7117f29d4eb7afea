#include "host/capture/video_plugin.h"

#include <dlfcn.h>

#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct LoadedPlugin {
    void* module;
    VideoPluginEntry entry;
};
// The plugins loaded, by file, until videoPluginsRelease: a writer's code, and the threads of
// FFmpeg's encoders, live in them.
std::map<std::string, LoadedPlugin> loadedPlugins;
// The plugin's temporaries go in this program's registry, which its signal handlers empty.
const InterruptedOutputsCalls temporaries = interruptedOutputsCalls();

// The plugin's entry point, the plugin loaded as needed; null with error set.
VideoPluginEntry pluginEntry(const fs::path& file, VideoPluginError& error) {
    if (const auto found = loadedPlugins.find(file.string()); found != loadedPlugins.end()) {
        return found->second.entry;
    }
    std::error_code failed;
    if (!fs::is_regular_file(file, failed)) {
        error.message =
            std::string(kVideoPluginNeeded) + ": the video plugin " + file.string() + " is missing";
        error.missing = true;
        return nullptr;
    }
    // Every symbol bound now, none shown to the program: a plugin that cannot load fails here,
    // not in the middle of a recording.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        error.message = "cannot record: the video plugin does not load: ";
        error.message += why != nullptr ? why : file.string();
        return nullptr;
    }
    void* symbol = dlsym(module, kVideoPluginEntry);
    if (symbol == nullptr) {
        dlclose(module);
        error.message = "cannot record: " + file.string() + " is no video plugin of vortelix";
        return nullptr;
    }
    auto entry = reinterpret_cast<VideoPluginEntry>(symbol);
    // A plugin of another build answers nothing rather than hand over a writer whose table
    // differs from ours.
    if (std::unique_ptr<VideoOutput> probe(entry(kVideoPluginInterface, &temporaries));
        probe == nullptr) {
        dlclose(module);
        error.message = "cannot record: the video plugin " + file.string() +
                        " is from another build of vortelix";
        return nullptr;
    }
    loadedPlugins.emplace(file.string(), LoadedPlugin{module, entry});
    return entry;
}

} // namespace

fs::path videoPluginFileFor(const fs::path& programFolder, const fs::path& installedFromProgram) {
    const fs::path beside = programFolder / kVideoPluginFile;
    std::error_code failed;
    if (fs::exists(beside, failed)) {
        return beside;
    }
    return (programFolder / installedFromProgram / kVideoPluginFile).lexically_normal();
}

std::unique_ptr<VideoOutput> videoPluginOutput(const fs::path& file, VideoPluginError& error) {
    const VideoPluginEntry entry = pluginEntry(file, error);
    if (entry == nullptr) {
        return nullptr;
    }
    std::unique_ptr<VideoOutput> output(entry(kVideoPluginInterface, &temporaries));
    if (output == nullptr) {
        error.message = "cannot record: the video plugin " + file.string() + " made no writer";
    }
    return output;
}

std::unique_ptr<VideoOutput> videoOutputNew(VideoPluginError& error) {
    std::error_code failed;
    const fs::path program = fs::read_symlink("/proc/self/exe", failed);
    if (failed) {
        error.message = "cannot record: cannot find the program's own file: " + failed.message();
        return nullptr;
    }
    return videoPluginOutput(videoPluginFileFor(program.parent_path(), VORTELIX_PLUGIN_FROM_BIN),
                             error);
}

void videoPluginsRelease() {
    for (const auto& [file, plugin] : loadedPlugins) {
        dlclose(plugin.module);
    }
    loadedPlugins.clear();
}
