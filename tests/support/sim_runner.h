#pragma once
// Running vortelix-sim (or another program) as a child process, and reading what it leaves.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

struct SimResult {
    int status = -1; // the exit status, or 128 + the signal that ended the process
    std::string out;
    std::string err;
};

// Runs VORTELIX_SIM_PATH with args in workDir, stdinText on its standard input (then end of
// input), and collects its standard output and error.
SimResult runSim(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                 const std::string& stdinText = {});
// The same for any executable; environment holds "NAME=VALUE" entries that set NAME for the
// child, and bare "NAME" entries that leave it unset.
SimResult runProgram(const std::filesystem::path& program, const std::filesystem::path& workDir,
                     const std::vector<std::string>& args, const std::string& stdinText = {},
                     const std::vector<std::string>& environment = {});

// The whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// One line of a --trace file: "T EVENT ARGS" as the tick and the rest ("key 3D", "exit 0").
struct TraceRecord {
    std::uint64_t tick = 0;
    std::string event;
    bool operator==(const TraceRecord&) const = default;
};
// For test failure messages.
inline void PrintTo(const TraceRecord& record, std::ostream* out) {
    *out << record.tick << " " << record.event;
}
// The records of a trace text; a line that is not "T EVENT" becomes tick UINT64_MAX with the
// whole line as its event, so a malformed trace fails a comparison instead of vanishing.
std::vector<TraceRecord> parseTrace(const std::string& text);

// A fresh empty directory under the system's temporary directory.
std::filesystem::path makeTempDir();
