// The music disk in a web browser: the page puts the disk's files in a folder of the wasm file
// system and names it, as the command line names a disk folder to the desktop program.
#include <cstdio>
#include <string>

#include <emscripten.h>

#include "app/main.h"
#include "data/song_table.h"
#include "pc/disk_folder.h"
#include "pc/process.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr DiskNames kDiskNames{"VORTELIX.GFX", "VORTELIX.CFG"};

} // namespace

// The files the program opens on a disk, one by one (nullptr past the last): the library, then
// the song table's modules. A disk served beside the page is fetched by these names.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vortelixDiskFile(int index) {
    if (index == 0) {
        return kDiskNames.marker;
    }
    return index > 0 && index <= kSongCount ? songTable[index - 1].fileName : nullptr;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "vortelix: the page names no disk folder\n");
        return kUsageStatus;
    }
    std::string error;
    if (!diskEnter(argv[1], kDiskNames, true, false, error) ||
        !diskConfigSavable(kDiskNames, error)) {
        std::fprintf(stderr, "vortelix: %s\n", error.c_str());
        return kUsageStatus;
    }
    pcInitialise();
    programMain();
    processExit(0);
}
