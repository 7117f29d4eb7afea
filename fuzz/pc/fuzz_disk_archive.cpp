// Archive bytes -> the disk archive reader: its directory, the disk's root, and every file and
// folder it then answers for, read back.
#include "pc/disk_archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kMemberNames[] = {"VORTELIX.GFX", "disk/VORTELIX.GFX", "disk/",  "NEWS.MOD",
                                    "disk/sub/x",   "__MACOSX/._x",      "other/", "disk/news.mod"};

// A well-formed archive made by libzip of members taken from the input: per member a name
// index, a method bit and a length byte, then that many bytes. Gets the fuzzer past the
// directory to the root rules and the members' data quickly.
std::vector<std::uint8_t> wellFormedArchive(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (target == nullptr) {
        return out;
    }
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
    if (archive == nullptr) {
        zip_source_free(target);
        return out;
    }
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::string name = kMemberNames[data[at] % std::size(kMemberNames)];
        const bool stored = (data[at] & 0x80) != 0;
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        zip_int64_t index = -1;
        if (name.back() == '/') {
            index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
        } else if (zip_source_t* member = zip_source_buffer(archive, data + at, length, 0)) {
            index = zip_file_add(archive, name.c_str(), member, ZIP_FL_OVERWRITE);
            if (index < 0) {
                zip_source_free(member);
            }
        }
        if (index >= 0 && name.back() != '/') {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                     stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        }
        at += length;
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(target);
        return out;
    }
    zip_stat_t stat;
    if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
        out.resize(stat.size);
        const zip_int64_t got = zip_source_read(target, out.data(), out.size());
        out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        zip_source_close(target);
    }
    zip_source_free(target);
    return out;
}

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

// The first byte chooses: even, the rest is the archive as it stands; odd, the rest is made into
// a well-formed archive of members.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
    if (inputSize == 0) {
        return 0;
    }
    std::vector<std::uint8_t> bytes(input + 1, input + inputSize);
    if (input[0] & 1) {
        bytes = wellFormedArchive(bytes.data(), bytes.size());
    }
    std::string error;
    const std::unique_ptr<DiskArchive> archive = DiskArchive::openBytes(std::move(bytes), error);
    if (archive == nullptr) {
        check(!error.empty());
        return 0;
    }
    for (const std::string& name : archive->names()) {
        const DiskArchive::Kind kind = archive->kind(name);
        check(kind != DiskArchive::Kind::none);
        std::vector<std::uint8_t> first;
        int code = 0;
        const bool read = archive->read(name, first, code);
        // Every file was checked when the archive opened, so each reads back, the same each time.
        check(read == (kind == DiskArchive::Kind::file));
        if (read) {
            std::vector<std::uint8_t> again;
            check(archive->read(name, again, code) && again == first);
        } else {
            check(code == EISDIR);
        }
    }
    std::vector<std::uint8_t> none;
    int code = 0;
    check(!archive->read("NOT.THERE", none, code) ||
          archive->kind("NOT.THERE") == DiskArchive::Kind::file);
    return 0;
}
