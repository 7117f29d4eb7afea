// A GPU is found by its DRM render node, without loading OpenGL.
#include "host/sdl/video/gpu_probe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct NodeCase {
    const char* name;
    std::vector<const char*> entries; // made as files in the directory
    bool gpu;
};

// The name alone decides: a render node needs digits after its prefix, and neither a card entry
// nor an unrelated name beside it changes the answer.
const NodeCase kNodeCases[] = {
    {"no devices at all", {}, false},
    {"a display controller only", {"card0"}, false},
    {"a render node", {"card0", "renderD128"}, true},
    {"a second GPU's node", {"by-path", "card1", "renderD129"}, true},
    {"a name without a number", {"renderD"}, false},
};

TEST(GpuProbe, ARenderNodeMeansAGpu) {
    for (const NodeCase& test : kNodeCases) {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        const fs::path directory =
            fs::temp_directory_path() / ("gpu-probe-" + std::to_string(getpid()));
        // Entries left by an earlier run with the same id would otherwise count as devices.
        fs::remove_all(directory);
        fs::create_directories(directory);
        for (const char* entry : test.entries) {
            std::ofstream(directory / entry) << "";
        }
        EXPECT_EQ(renderNodeIn(directory), test.gpu) << test.name;
        fs::remove_all(directory);
    }
    // A directory that does not exist means no GPU, not an exception.
    EXPECT_FALSE(renderNodeIn(fs::temp_directory_path() / "no-such-directory-for-gpu-probe"));
}

} // namespace
