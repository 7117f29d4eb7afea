#include "kit_fixture.h"

#include <cstdio>
#include <unistd.h>

#include "support/mod_writer.h"

// ctest runs the tests as parallel processes over one temporary directory.
std::string KitTest::tempPath(const std::string& name) {
    const std::string path =
        ::testing::TempDir() + "sound_" + std::to_string(::getpid()) + "_" + name;
    temps_.push_back(path);
    return path;
}

std::string KitTest::writeTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = tempPath(name);
    EXPECT_TRUE(writeBytes(path, bytes)) << path;
    return path;
}

void KitTest::removeTemps() {
    for (const std::string& path : temps_) {
        std::remove(path.c_str()); // a file or an empty directory
    }
    temps_.clear();
}
