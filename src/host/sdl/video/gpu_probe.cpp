/*
 * Lists a directory for a render node the process can open, and keeps the answer for /dev/dri for
 * the whole run.
 */
#include "host/sdl/video/gpu_probe.h"

#include <unistd.h>

#include <string_view>
#include <system_error>

namespace {
constexpr std::string_view kRenderNodePrefix = "renderD";
}

bool renderNodeIn(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    // A missing or unreadable directory means no GPU, not an exception.
    if (error) {
        return false;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() > kRenderNodePrefix.size() && name.starts_with(kRenderNodePrefix) &&
            access(entry.path().c_str(), R_OK | W_OK) == 0) {
            return true;
        }
    }
    return false;
}

bool gpuAvailable() {
    // Probed on the first call only; a device that appears later goes unnoticed.
    static const bool available = renderNodeIn("/dev/dri");
    return available;
}
