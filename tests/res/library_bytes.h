#pragma once
// Builds library files byte by byte for the reader's tests, including ones no writer would make
// (repeated names, damaged fields), and opens them for the duration of a test.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "res/library.h"

namespace restest {

using Bytes = std::vector<std::uint8_t>;

struct RawMember {
    std::string name;
    Bytes bytes;
};

constexpr std::size_t kHeaderBytes = 7;
constexpr std::size_t kEntryBytes = 27;
constexpr std::size_t kEntryOffsetField = 19;
constexpr std::size_t kEntrySizeField = 23;

inline void putU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline std::uint32_t getU32(const Bytes& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

// Member data in order, header with marker reserved bytes, directory, header offset.
inline Bytes rawLibrary(const std::vector<RawMember>& members) {
    Bytes out;
    std::vector<std::uint32_t> offsets;
    for (const RawMember& member : members) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), member.bytes.begin(), member.bytes.end());
    }
    auto header = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), {'L', 'I', 'B', 0xAA, 0xBB});
    out.push_back(static_cast<std::uint8_t>(members.size()));
    out.push_back(static_cast<std::uint8_t>(members.size() >> 8));
    for (std::size_t i = 0; i < members.size(); ++i) {
        std::size_t at = out.size();
        out.resize(at + kEntryBytes, 0xCC); // reserved fields hold a marker the reader ignores
        for (std::size_t k = 0; k < 13; ++k) {
            out[at + k] =
                k < members[i].name.size() ? static_cast<std::uint8_t>(members[i].name[k]) : 0;
        }
        putU32(out, at + kEntryOffsetField, offsets[i]);
        putU32(out, at + kEntrySizeField, static_cast<std::uint32_t>(members[i].bytes.size()));
    }
    out.resize(out.size() + 4);
    putU32(out, out.size() - 4, header);
    return out;
}

inline std::uint32_t headerOffsetOf(const Bytes& library) {
    return getU32(library, library.size() - 4);
}

inline std::size_t entryAt(const Bytes& library, std::size_t index) {
    return headerOffsetOf(library) + kHeaderBytes + index * kEntryBytes;
}

inline std::string tempPath(const std::string& stem) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name() + "_" + stem;
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    // The process id keeps runs of other build trees on this machine apart.
    return (std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(getpid())))
        .string();
}

inline std::string writeTemp(const Bytes& bytes, const std::string& stem = "lib") {
    std::string path = tempPath(stem);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A test name from a case's description.
template <typename Case> std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char* c = info.param.what; *c != 0; ++c) {
        bool alnum =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        name.push_back(alnum ? *c : '_');
    }
    return name;
}

// Every test starts and ends with no library open.
class LibraryTest : public testing::Test {
  protected:
    void SetUp() override { libClose(); }
    void TearDown() override {
        libEndMember();
        libClose();
    }
    bool open(const Bytes& library) { return libOpen(writeTemp(library).c_str()) == 1; }
    // The member's bytes as libReadByte hands them out, up to the first -1.
    static Bytes readAll() {
        Bytes bytes;
        for (std::int16_t b = libReadByte(); b >= 0; b = libReadByte()) {
            bytes.push_back(static_cast<std::uint8_t>(b));
        }
        return bytes;
    }
};

} // namespace restest
