/*
 * Presents a zip archive as a read-only disk of files and folders. Both ways of opening end in
 * load, which takes over the libzip handle, builds the lists of files, folders and top names, and
 * inflates every listed file once, so damage found there refuses the archive at opening. Later
 * lookups search those lists, and read inflates its member afresh at each call. Opening reports
 * failure as text, read as an errno value.
 */
#include "pc/disk_archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <sys/stat.h>

namespace {

constexpr std::size_t kReadChunkBytes = 64 * 1024;

// Folders some archivers add beside the disk, holding nothing of it.
constexpr const char* kArchiverFolder = "__MACOSX/";

// libzip's reason as the tail of a one-line message: "not a zip archive", "CRC error".
std::string reasonOf(zip_error_t* error) {
    std::string reason = zip_error_strerror(error);
    // The capital is lowered only when a small letter follows, which leaves an abbreviation such
    // as CRC alone.
    if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' &&
        reason[1] <= 'z') {
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    }
    return reason;
}

std::string reasonOfCode(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string reason = reasonOf(&error);
    zip_error_fini(&error);
    return reason;
}

std::string firstPart(const std::string& path) {
    // Without a slash find gives npos and the whole path comes back; "A/B.DAT" gives "A".
    return path.substr(0, path.find('/'));
}

void addOnce(std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) {
        list.push_back(name);
    }
}

// Closes the member on the early returns of readMember. It drops the result of zip_fclose, so the
// successful path closes by hand.
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

void DiskArchive::ZipCloser::operator()(zip* archive) const {
    // Frees the handle without writing anything back, as zip_close might.
    zip_discard(archive);
}

DiskArchive::~DiskArchive() = default;

std::unique_ptr<DiskArchive> DiskArchive::openFile(const std::string& path, std::string& error) {
    struct stat info {};
    // A stat that fails is not reported here; zip_open then gives the reason.
    if (stat(path.c_str(), &info) == 0 && info.st_size == 0) {
        error = "the file is empty";
        return nullptr;
    }
    int code = 0;
    // ZIP_CHECKCONS asks libzip for stricter consistency checks and makes the open fail where they
    // do.
    zip* opened = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (opened == nullptr) {
        error = reasonOfCode(code);
        return nullptr;
    }
    std::unique_ptr<DiskArchive> archive(new DiskArchive());
    if (!archive->load(opened, error)) {
        return nullptr;
    }
    return archive;
}

std::unique_ptr<DiskArchive> DiskArchive::openBytes(std::vector<std::uint8_t> bytes,
                                                    std::string& error) {
    if (bytes.empty()) {
        error = "the file is empty";
        return nullptr;
    }
    std::unique_ptr<DiskArchive> archive(new DiskArchive());
    // The bytes move into the object before the source is made: with the free flag 0, libzip reads
    // this buffer in place, so it must stay unchanged for as long as the handle is used.
    archive->heldBytes_ = std::move(bytes);
    zip_error_t failure;
    zip_error_init(&failure);
    zip_source_t* source = zip_source_buffer_create(archive->heldBytes_.data(),
                                                    archive->heldBytes_.size(), 0, &failure);
    zip* opened = source != nullptr
                      ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &failure)
                      : nullptr;
    if (opened == nullptr) {
        error = reasonOf(&failure);
        zip_error_fini(&failure);
        // libzip takes over the source only when opening succeeds, so after a failure it is still
        // ours to free.
        if (source != nullptr) {
            zip_source_free(source);
        }
        return nullptr;
    }
    zip_error_fini(&failure);
    if (!archive->load(opened, error)) {
        return nullptr;
    }
    return archive;
}

bool DiskArchive::load(zip* opened, std::string& error) {
    // Taken over before anything can fail, so each early return leaves the handle to be released
    // with the object.
    zip_.reset(opened);
    struct Entry {
        std::string name;
        std::uint64_t index;
        std::uint64_t sizeBytes;
    };
    std::vector<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(opened, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(opened, index, 0, &stat) != 0) {
            error = reasonOf(zip_get_error(opened));
            return false;
        }
        if ((stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
            error = "entry " + std::to_string(i) + " has no name or size";
            return false;
        }
        std::string name = stat.name;
        if (name.empty() || name.starts_with(kArchiverFolder)) {
            continue;
        }
        // Tested on the declared size, before anything is inflated; one oversized member refuses
        // the whole archive.
        if (stat.size > kDiskFileMaxBytes) {
            error = name + " is " + std::to_string(stat.size) +
                    " bytes, more than a disk file can hold";
            return false;
        }
        entries.push_back(Entry{std::move(name), index, stat.size});
    }
    // Everything inside one top folder: that folder is the disk.
    std::vector<std::string> tops;
    bool topFiles = false;
    for (const Entry& entry : entries) {
        topFiles = topFiles || entry.name.find('/') == std::string::npos;
        addOnce(tops, firstPart(entry.name));
    }
    // "DISK/A.TXT" and "DISK/SUB/B.TXT" share the top "DISK", so "DISK/" is cut and "A.TXT" and
    // "SUB/B.TXT" remain. A single file at the top leaves every name whole. Cutting by length
    // works because a root is set only when all names begin with it.
    const std::string root = !topFiles && tops.size() == 1 ? tops.front() + "/" : "";
    for (const Entry& entry : entries) {
        const std::string path = entry.name.substr(root.size());
        if (path.empty()) {
            continue; // the root folder's own entry
        }
        const bool folder = path.back() == '/';
        const std::string stem = folder ? path.substr(0, path.size() - 1) : path;
        // Archives need not hold entries for their folders, so parents are taken from the path:
        // "A/B/C.DAT" adds "A" and "A/B".
        for (std::size_t slash = stem.find('/'); slash != std::string::npos;
             slash = stem.find('/', slash + 1)) {
            addOnce(folders_, stem.substr(0, slash));
        }
        if (folder) {
            addOnce(folders_, stem);
        } else if (kind(path) == Kind::none) {
            // Of two members under one name the first is the file, as libzip's lookup has it.
            files_.push_back(Member{path, entry.index, entry.sizeBytes});
        }
        addOnce(topNames_, firstPart(stem));
    }
    // With no buffer given, this inflates each file just to check it, so opening takes time in
    // proportion to the disk's contents.
    for (const Member& member : files_) {
        if (!readMember(member, nullptr, error)) {
            return false;
        }
    }
    return true;
}

// Paths must match exactly, in case too, and folders are listed without a trailing slash.
DiskArchive::Kind DiskArchive::kind(const std::string& path) const {
    if (std::any_of(files_.begin(), files_.end(),
                    [&](const Member& member) { return member.path == path; })) {
        return Kind::file;
    }
    return std::find(folders_.begin(), folders_.end(), path) != folders_.end() ? Kind::folder
                                                                               : Kind::none;
}

bool DiskArchive::read(const std::string& path, std::vector<std::uint8_t>& bytes,
                       int& error) const {
    const auto member = std::find_if(files_.begin(), files_.end(),
                                     [&](const Member& file) { return file.path == path; });
    if (member == files_.end()) {
        error = kind(path) == Kind::folder ? EISDIR : ENOENT;
        return false;
    }
    // The vector grows while inflating, so running out of memory becomes an error code. After a
    // failure bytes may hold part of the file.
    try {
        std::string reason;
        if (!readMember(*member, &bytes, reason)) {
            error = EIO;
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
        return false;
    }
    return true;
}

// Inflates the member, into bytes when given, checking that it holds its size and CRC.
bool DiskArchive::readMember(const Member& member, std::vector<std::uint8_t>* bytes,
                             std::string& error) const {
    const std::string where = member.path + ": ";
    // Opened by index rather than name, so the member read is the one load listed even where names
    // repeat.
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip_.get(), member.index, 0));
    if (!file) {
        error = where + reasonOf(zip_get_error(zip_.get()));
        return false;
    }
    std::vector<std::uint8_t> chunk(kReadChunkBytes);
    if (bytes != nullptr) {
        bytes->clear();
    }
    std::uint64_t total = 0;
    while (true) {
        const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
        if (got < 0) {
            error = where + reasonOf(zip_file_get_error(file.get()));
            return false;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::uint64_t>(got);
        // Checked before the chunk is appended, so bytes cannot outgrow the declared size, which
        // load has already limited.
        if (total > member.sizeBytes) {
            error = where + "holds more than its size of " + std::to_string(member.sizeBytes) +
                    " bytes";
            return false;
        }
        if (bytes != nullptr) {
            bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + got);
        }
    }
    // The data ended early; without this a truncated member would pass as a shorter file.
    if (total != member.sizeBytes) {
        error = where + "holds " + std::to_string(total) + " of its " +
                std::to_string(member.sizeBytes) + " bytes";
        return false;
    }
    // release hands the file over so that FileCloser does not close it a second time; the close
    // can itself report an error.
    const int closed = zip_fclose(file.release());
    if (closed != 0) {
        error = where + reasonOfCode(closed);
        return false;
    }
    return true;
}
