// What the output rule costs a file the size of a --dump: the temporary, the two flushes and the
// rename, against truncating and writing the file in place; and the look for stale temporaries
// in a folder that holds many files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/output_file.h"

namespace {

constexpr std::size_t kDumpBytes = 640 * 480 + 768;

std::string freshFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vortelix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

void BM_OutputRule(benchmark::State& state) {
    const std::string folder = freshFolder();
    const std::vector<unsigned char> bytes(kDumpBytes, 0x5A);
    for (int i = 0; i < state.range(0); ++i) {
        const int made = open((folder + "/other" + std::to_string(i)).c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        close(made);
    }
    const std::string path = folder + "/out";
    for (auto _ : state) {
        if (!writeOutputFile(path, bytes.data(), bytes.size())) {
            state.SkipWithError("cannot write");
            break;
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OutputRule)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WriteInPlace(benchmark::State& state) {
    const std::string folder = freshFolder();
    const std::vector<unsigned char> bytes(kDumpBytes, 0x5A);
    const std::string path = folder + "/out";
    for (auto _ : state) {
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0 ||
            write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            state.SkipWithError("cannot write");
        }
        close(file);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteInPlace)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
