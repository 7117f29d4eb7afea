// The disk archive: which folder of a ZIP archive is the disk, and what it answers for there.
#include <gtest/gtest.h>

#include <zip.h>

#include <cerrno>
#include <string>
#include <vector>

#include "pc/disk_archive.h"

namespace {

// An archive libzip makes in memory: each name ending in "/" a folder entry, every other a
// file holding its own name as its bytes, so a file read from the wrong member shows.
std::vector<std::uint8_t> archiveOf(const std::vector<std::string>& names) {
    if (names.empty()) {
        // libzip writes no file for an empty archive; this is its end record alone.
        std::vector<std::uint8_t> end(22, 0);
        // Just the signature is set. The zeros left in the other 18 bytes say that the archive has
        // no entries and no comment.
        end[0] = 'P';
        end[1] = 'K';
        end[2] = 5;
        end[3] = 6;
        return end;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    // The opened archive takes over the source and drops its reference on closing, so this second
    // reference keeps the buffer alive to be read back below. The free at the end gives it up.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
    for (const std::string& name : names) {
        if (name.back() == '/') {
            zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument of zip_source_buffer is 0, so libzip does not take over the bytes.
            // It reads them from the caller's strings during zip_close, and names must stay
            // unchanged until then.
            zip_file_add(archive, name.c_str(),
                         zip_source_buffer(archive, name.data(), name.size(), 0), 0);
        }
    }
    // The entries are only queued up to here. Closing writes the archive into target, so its size
    // and bytes must be asked for afterwards.
    zip_close(archive);
    std::vector<std::uint8_t> bytes;
    zip_stat_t stat;
    if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
        bytes.resize(stat.size);
        bytes.resize(static_cast<std::size_t>(zip_source_read(target, bytes.data(), stat.size)));
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

struct RootCase {
    const char* name;
    std::vector<std::string> members;
    // Compared as an ordered list, so the order of the names counts too.
    std::vector<std::string> topNames;
    std::vector<std::pair<std::string, std::string>> files; // path in the disk, member it reads
    std::vector<std::string> folders;
    std::vector<std::string> absent;
};

// GoogleTest finds this through the namespace of RootCase and prints the case's name on a failure
// instead of the struct's raw bytes, so both must stay in one namespace.
void PrintTo(const RootCase& c, std::ostream* out) {
    *out << c.name;
}

class DiskArchiveRoot : public testing::TestWithParam<RootCase> {};

TEST_P(DiskArchiveRoot, IsTheTopOrItsOneFolder) {
    const RootCase& c = GetParam();
    std::string error;
    const auto archive = DiskArchive::openBytes(archiveOf(c.members), error);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_EQ(archive->names(), c.topNames);
    for (const auto& [path, member] : c.files) {
        EXPECT_EQ(archive->kind(path), DiskArchive::Kind::file) << path;
        std::vector<std::uint8_t> bytes;
        int code = 0;
        ASSERT_TRUE(archive->read(path, bytes, code)) << path;
        // A member holds its full name in the archive, so with disk/ as the root, reading
        // sub/x.mod has to give the bytes "disk/sub/x.mod".
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), member);
    }
    for (const std::string& path : c.folders) {
        EXPECT_EQ(archive->kind(path), DiskArchive::Kind::folder) << path;
        std::vector<std::uint8_t> bytes;
        // Starts at 0 for each path, so an error number left from the path before cannot pass the
        // check.
        int code = 0;
        EXPECT_FALSE(archive->read(path, bytes, code));
        EXPECT_EQ(code, EISDIR) << path;
    }
    for (const std::string& path : c.absent) {
        EXPECT_EQ(archive->kind(path), DiskArchive::Kind::none) << path;
        std::vector<std::uint8_t> bytes;
        int code = 0;
        EXPECT_FALSE(archive->read(path, bytes, code));
        EXPECT_EQ(code, ENOENT) << path;
    }
}

// Names keep their case here: NEWS.MOD is absent though news.mod is there. A sole top folder
// becomes the disk and its name drops out of the paths, even when it shows only as a prefix of its
// members. __MACOSX does not count as a second folder, but a file such as README beside the folder
// keeps the top as the disk.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiskArchiveRoot,
    testing::Values(
        RootCase{"Flat",
                 {"VORTELIX.GFX", "news.mod"},
                 {"VORTELIX.GFX", "news.mod"},
                 {{"VORTELIX.GFX", "VORTELIX.GFX"}, {"news.mod", "news.mod"}},
                 {},
                 {"NEWS.MOD", "disk"}},
        RootCase{"OneFolder",
                 {"disk/", "disk/VORTELIX.GFX", "disk/sub/", "disk/sub/x.mod"},
                 {"VORTELIX.GFX", "sub"},
                 {{"VORTELIX.GFX", "disk/VORTELIX.GFX"}, {"sub/x.mod", "disk/sub/x.mod"}},
                 {"sub"},
                 {"disk", "disk/VORTELIX.GFX", "x.mod"}},
        RootCase{"OneFolderWithoutItsOwnEntry",
                 {"disk/VORTELIX.GFX", "disk/deep/er/x"},
                 {"VORTELIX.GFX", "deep"},
                 {{"VORTELIX.GFX", "disk/VORTELIX.GFX"}, {"deep/er/x", "disk/deep/er/x"}},
                 {"deep", "deep/er"},
                 {"disk"}},
        RootCase{"OneFolderBesideAnArchiversOwn",
                 {"__MACOSX/disk/._VORTELIX.GFX", "disk/VORTELIX.GFX"},
                 {"VORTELIX.GFX"},
                 {{"VORTELIX.GFX", "disk/VORTELIX.GFX"}},
                 {},
                 {"__MACOSX", "._VORTELIX.GFX"}},
        RootCase{"TwoFolders",
                 {"one/VORTELIX.GFX", "two/VORTELIX.GFX"},
                 {"one", "two"},
                 {{"one/VORTELIX.GFX", "one/VORTELIX.GFX"}},
                 {"one", "two"},
                 {"VORTELIX.GFX"}},
        RootCase{"AFolderAndAFile",
                 {"disk/VORTELIX.GFX", "README"},
                 {"disk", "README"},
                 {{"README", "README"}, {"disk/VORTELIX.GFX", "disk/VORTELIX.GFX"}},
                 {"disk"},
                 {"VORTELIX.GFX"}},
        RootCase{"NoMembers", {}, {}, {}, {}, {"VORTELIX.GFX"}}),
    [](const testing::TestParamInfo<RootCase>& info) { return info.param.name; });

} // namespace
