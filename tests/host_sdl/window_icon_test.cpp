// The window's icon as the desktop reads it (_NET_WM_ICON): the hicolor icon's 64x64 pixels,
// built into the program, so it shows without any file installed.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "real_host_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The PNG's pixels as red, green, blue, alpha; empty when it cannot be read.
std::vector<std::uint8_t> rgbaOf(const fs::path& file, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> pixels;
    // Reading the header fills in the image's size. On failure width and height keep the caller's
    // values, so an empty result is what tells the caller.
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
        return pixels;
    }
    // The format has to be set before the size is computed from it: at four bytes a pixel, 64x64
    // needs 16384 bytes.
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        pixels.clear();
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

// _NET_WM_ICON's cardinals: width, height, then ARGB pixels; empty when the window has none.
std::vector<unsigned long> windowIcon(const std::string& display, const std::string& window) {
    std::vector<unsigned long> values;
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) {
        return values;
    }
    const Atom icon = XInternAtom(connection, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so 1 << 20 leaves ample room for the 4098 values of a
    // 64x64 icon. The window arrives as decimal text.
    if (XGetWindowProperty(connection, std::stoul(window), icon, 0, 1 << 20, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        // Xlib hands 32-bit items over as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        // Only format 32 is laid out as longs; other data is left unread and the result stays
        // empty. The values are copied, as the buffer is freed just below.
        if (format == 32) {
            values.assign(items, items + count);
        }
        XFree(data);
    }
    XCloseDisplay(connection);
    return values;
}

TEST(RealHostWindow, HasTheHicolorIconsPixelsAsItsIcon) {
    if (!fs::exists(fs::path(VORTELIX_DISK_DIR) / "VORTELIX.GFX")) {
        GTEST_SKIP() << "no demo disk at " << VORTELIX_DISK_DIR << " (build demo_disk)";
    }
    int width = 0, height = 0;
    const std::vector<std::uint8_t> expected = rgbaOf(VORTELIX_ICON_PNG, width, height);
    ASSERT_FALSE(expected.empty()) << VORTELIX_ICON_PNG;
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 64);
    VirtualServer server;
    if (!server.start()) {
        GTEST_SKIP() << "Xvfb is needed";
    }
    DiskCopy disk(VORTELIX_DISK_DIR);
    ChildRun run;
    ASSERT_TRUE(run.start(VORTELIX_PATH, "", disk.path(), server.display()));
    const std::string window = waitForVortelixWindow(server.display(), 60s);
    ASSERT_FALSE(window.empty()) << readWholeFile(disk.path() / "stderr.txt");
    const std::vector<unsigned long> icon = windowIcon(server.display(), window);
    // Two sizes and 4096 pixels; the loop below indexes up to 4097 and relies on this.
    ASSERT_EQ(icon.size(), 2u + 64 * 64);
    EXPECT_EQ(icon[0], 64u);
    EXPECT_EQ(icon[1], 64u);
    int differing = 0;
    for (std::size_t i = 0; i < 64 * 64; ++i) {
        const unsigned long argb = icon[2 + i];
        const std::uint8_t* rgba = &expected[i * 4];
        // Each byte is widened before its shift, as an alpha of 0xFF moved up 24 bits would not
        // fit an int. Red 0x10, green 0x20, blue 0x30 with full alpha gives 0xFF102030.
        const unsigned long wanted = static_cast<unsigned long>(rgba[3]) << 24 |
                                     static_cast<unsigned long>(rgba[0]) << 16 |
                                     static_cast<unsigned long>(rgba[1]) << 8 | rgba[2];
        // Where a long has 64 bits, a pixel with its top alpha bit set can arrive sign-extended,
        // so only the low 32 bits are compared.
        differing += (argb & 0xFFFFFFFFul) != wanted;
    }
    EXPECT_EQ(differing, 0) << "of 4096 pixels";
    // The program has to end by itself with status 0 within 30 seconds of the signal.
    ASSERT_TRUE(run.signal(SIGTERM));
    const std::optional<ChildExit> exit = run.wait(30s);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0);
}

} // namespace
