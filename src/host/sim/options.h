#pragma once
// The command line of the headless host.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SimKeys {
    std::uint64_t tick = 0;
    std::vector<std::uint8_t> bytes;
};

struct SimCapture {
    std::uint64_t tick = 0;
    std::string file;
    bool png = false; // --snap; else --dump
};

// What the command line asks for: a run, or only the usage or the version on stdout.
enum class SimAction { Run, Help, Version };

struct SimOptions {
    SimAction action = SimAction::Run;
    std::string disk;                 // empty: the current folder, as it is
    std::vector<SimKeys> keys;        // in command-line order
    std::vector<SimCapture> captures; // in command-line order
    std::string traceFile;            // empty: no trace
    std::uint64_t closeAfterTick = 100000;
    std::string wavFile;
    std::string textFile;
    std::int32_t calendarAtTickZero = 1000000000;
    std::string videoFile; // empty: no video
    int videoScale = 1;    // 1 to kMaxVideoScale; without --scale, the format's default
};

// The options, or nullopt with error set to what is wrong.
std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& arguments,
                                          std::string& error);
// The usage text: on stdout for --help, on stderr after bad options.
const char* simUsage();
