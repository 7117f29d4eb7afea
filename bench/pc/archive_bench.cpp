// A zipped disk: opening the archive (every member inflated once to check its CRC) and reading
// the library from it, against reading the library from the disk folder.
#include "pc/disk_archive.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The demo disk zipped once per process, as "zip -r" of the folder makes it.
const std::string& zippedDisk() {
    // The static's initialiser runs on the first call alone, so later callers get the same path,
    // or the same empty string if zipping failed, without a retry.
    static const std::string path = [] {
        const fs::path archive = fs::temp_directory_path() / "vortelix_bench_disk.zip";
        // zip adds to an archive that already exists, so members since deleted from the folder
        // would linger from an earlier run.
        fs::remove(archive);
        // Changing into the folder first makes member names relative to it, so the library is
        // stored at the archive's root and not under the folder's full path.
        const std::string command = "cd '" + std::string(VORTELIX_DISK_DIR) +
                                    "' && zip -q -r -X '" + archive.string() + "' .";
        return std::system(command.c_str()) == 0 ? archive.string() : std::string();
    }();
    return path;
}

void openArchive(benchmark::State& state) {
    const std::string& path = zippedDisk();
    if (path.empty()) {
        state.SkipWithError("no demo disk to zip (build the disk first)");
        return;
    }
    state.SetLabel(std::to_string(fs::file_size(path)) + " bytes zipped");
    for (auto _ : state) {
        std::string error;
        // The archive is destroyed at the end of each pass, so the time covers closing it as well
        // as opening it.
        auto archive = DiskArchive::openFile(path, error);
        benchmark::DoNotOptimize(archive);
        if (archive == nullptr) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
}
BENCHMARK(openArchive)->Unit(benchmark::kMillisecond);

void readLibraryFromArchive(benchmark::State& state) {
    const std::string& path = zippedDisk();
    std::string error;
    // Opened before the timed loop, so the CRC pass over the members is not counted in the reading
    // time.
    auto archive = path.empty() ? nullptr : DiskArchive::openFile(path, error);
    if (archive == nullptr) {
        state.SkipWithError("no zipped demo disk");
        return;
    }
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        int code = 0;
        if (!archive->read("VORTELIX.GFX", bytes, code)) {
            state.SkipWithError("VORTELIX.GFX does not read back");
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(readLibraryFromArchive)->Unit(benchmark::kMillisecond);

void readLibraryFromFolder(benchmark::State& state) {
    const std::string path = std::string(VORTELIX_DISK_DIR) + "/VORTELIX.GFX";
    std::vector<char> bytes;
    for (auto _ : state) {
        // Opening the file is timed on every pass, unlike the archive case, where one open archive
        // serves all reads.
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
    // A file that fails to open yields no characters and no error, so a missing disk shows up here
    // as an empty buffer.
    if (bytes.empty()) {
        state.SkipWithError("no demo disk");
        return;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(readLibraryFromFolder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
