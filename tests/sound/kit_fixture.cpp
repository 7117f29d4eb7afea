#include "kit_fixture.h"

#include "support/mod_writer.h"

std::string KitTest::writeTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = ::testing::TempDir() + "sound_" + name;
    EXPECT_TRUE(writeBytes(path, bytes)) << path;
    return path;
}
