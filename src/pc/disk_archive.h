#pragma once
// A disk shared as a ZIP archive, read-only through libzip: the files of its top level (or of
// its one top folder, when everything is inside one), each read whole.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The largest file a disk can hold: DOS keeps a file's size in a signed 32-bit count, and so do
// the library's offsets. A member declaring more is a damaged or hostile archive.
constexpr std::uint64_t kDiskFileMaxBytes = 0x7FFFFFFF;

class DiskArchive {
  public:
    enum class Kind { none, file, folder };

    // Opens the archive and checks every member against its size and CRC, so that a damaged
    // archive is refused before anything runs. Null, with error set to libzip's reason (or the
    // member that is too large), when it is not a readable ZIP archive.
    static std::unique_ptr<DiskArchive> openFile(const std::string& path, std::string& error);
    // The same for an archive held in memory.
    static std::unique_ptr<DiskArchive> openBytes(std::vector<std::uint8_t> bytes,
                                                  std::string& error);
    ~DiskArchive();
    DiskArchive(const DiskArchive&) = delete;
    DiskArchive& operator=(const DiskArchive&) = delete;

    // The names at the disk's top level, files and folders, in the archive's order.
    const std::vector<std::string>& names() const { return topNames_; }
    // What the disk holds under path (relative to the disk, exact case, "/" between folders).
    Kind kind(const std::string& path) const;
    // The whole file at path into bytes; false with error set to an errno value (ENOENT for no
    // such file, EISDIR for a folder, EIO for data that no longer reads back, ENOMEM).
    bool read(const std::string& path, std::vector<std::uint8_t>& bytes, int& error) const;

  private:
    struct Member {
        std::string path; // below the disk's root
        std::uint64_t index = 0;
        std::uint64_t sizeBytes = 0;
    };
    struct ZipCloser {
        void operator()(struct zip* archive) const;
    };

    DiskArchive() = default;
    // Takes the opened archive and reads its directory; false with error set as for openFile.
    bool load(struct zip* opened, std::string& error);
    bool readMember(const Member& member, std::vector<std::uint8_t>* bytes,
                    std::string& error) const;

    std::vector<std::uint8_t> heldBytes_; // the archive itself, when it was given in memory
    std::unique_ptr<struct zip, ZipCloser> zip_;
    std::vector<Member> files_;
    std::vector<std::string> folders_; // every folder below the root, "sub" and "sub/deeper"
    std::vector<std::string> topNames_;
};
