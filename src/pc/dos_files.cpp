#include "pc/dos_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/disk_source.h"
#include "pc/dos_names.h"

namespace {

// A file dosCreate made: written under a temporary name beside the one it replaces.
struct CreatedFile {
    int fd = -1;
    std::string temporaryPath;
    std::string path;
};

std::vector<CreatedFile>& createdFiles() {
    static std::vector<CreatedFile> files;
    return files;
}

DosResult failure() {
    return DosResult{-1, errno};
}

int fd(long handle) {
    return static_cast<int>(handle);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a new one takes the place of: a symbolic link keeps pointing where it did, and the
// file it names is replaced.
std::string replacedPath(const std::string& path) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// The mode a new file gets from open(2): 0666 less the umask, or the old file's own.
mode_t modeFor(const std::string& path) {
    struct stat old {};
    if (stat(path.c_str(), &old) == 0) {
        return old.st_mode & 07777;
    }
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Makes sure a rename in the folder reaches the disk; a folder that cannot be flushed is no
// reason to fail a file that is in place.
void flushFolder(const std::string& folder) {
    const int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened >= 0) {
        fsync(opened);
        close(opened);
    }
}

CreatedFile* createdFile(long handle) {
    for (CreatedFile& file : createdFiles()) {
        if (file.fd == fd(handle)) {
            return &file;
        }
    }
    return nullptr;
}

void forget(long handle) {
    std::erase_if(createdFiles(), [&](const CreatedFile& file) { return file.fd == fd(handle); });
}

DosResult closeFd(long handle) {
    if (close(fd(handle)) != 0 && errno != EINTR) {
        return failure();
    }
    return DosResult{0, 0};
}

// A file of the archived disk, inflated whole into an anonymous memory file, so that reading
// and closing it are those of any file.
DosResult openArchived(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    int error = 0;
    if (!diskSourceArchive()->read(path, bytes, error)) {
        return DosResult{-1, error};
    }
    const int opened = memfd_create(path.c_str(), MFD_CLOEXEC);
    if (opened < 0) {
        return failure();
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(opened, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            const DosResult failed{-1, put < 0 ? errno : ENOSPC};
            close(opened);
            return failed;
        }
        done += static_cast<std::size_t>(put);
    }
    if (lseek(opened, 0, SEEK_SET) != 0) {
        const DosResult failed = failure();
        close(opened);
        return failed;
    }
    return DosResult{opened, 0};
}

} // namespace

DosResult dosOpenForReading(const char* fileName) {
    const std::string path = dosReadPath(fileName);
    if (diskSourceInArchive(path)) {
        return openArchived(path);
    }
    // Not blocking, so a FIFO answers at once; the file is then looked at before it is used.
    const int opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) {
        return failure();
    }
    struct stat file {};
    if (fstat(opened, &file) != 0) {
        const DosResult failed = failure();
        close(opened);
        return failed;
    }
    // A folder opens, as under DOS, and fails at the first read.
    if (!S_ISREG(file.st_mode) && !S_ISDIR(file.st_mode)) {
        close(opened);
        return DosResult{-1, kDosErrorNotAFile};
    }
    fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    return DosResult{opened, 0};
}

DosResult dosCreate(const char* fileName) {
    if (diskSourceInArchive(dosHostPath(fileName))) {
        return DosResult{-1, EROFS};
    }
    if (!dosMakeFoldersFor(fileName)) {
        return failure();
    }
    const std::string path = replacedPath(dosHostPath(fileName));
    struct stat old {};
    if (stat(path.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) {
        return DosResult{-1, S_ISDIR(old.st_mode) ? EISDIR : kDosErrorNotAFile};
    }
    std::string temporary = folderOf(path) + "/." + baseNameOf(path) + ".XXXXXX";
    const int opened = mkostemp(temporary.data(), O_CLOEXEC);
    if (opened < 0) {
        return failure();
    }
    if (fchmod(opened, modeFor(path)) != 0) {
        const DosResult failed = failure();
        close(opened);
        unlink(temporary.c_str());
        return failed;
    }
    createdFiles().push_back(CreatedFile{opened, temporary, path});
    return DosResult{opened, 0};
}

DosResult dosRead(long handle, unsigned char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = read(fd(handle), bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failure();
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return DosResult{static_cast<long>(done), 0};
}

DosResult dosWrite(long handle, const unsigned char* bytes, std::size_t count) {
    ssize_t written;
    do {
        written = write(fd(handle), bytes, count);
    } while (written < 0 && errno == EINTR);
    return written < 0 ? failure() : DosResult{static_cast<long>(written), 0};
}

DosResult dosClose(long handle) {
    const CreatedFile* created = createdFile(handle);
    if (created == nullptr) {
        return closeFd(handle);
    }
    const CreatedFile file = *created;
    forget(handle);
    DosResult result{0, 0};
    if (fsync(file.fd) != 0) {
        result = failure();
    }
    if (const DosResult closed = closeFd(handle); result.error == 0 && closed.error != 0) {
        result = closed;
    }
    if (result.error == 0 && rename(file.temporaryPath.c_str(), file.path.c_str()) != 0) {
        result = failure();
    }
    if (result.error != 0) {
        unlink(file.temporaryPath.c_str());
        return result;
    }
    flushFolder(folderOf(file.path));
    return result;
}

DosResult dosCloseDiscarding(long handle) {
    const CreatedFile* created = createdFile(handle);
    if (created == nullptr) {
        return closeFd(handle);
    }
    const std::string temporary = created->temporaryPath;
    forget(handle);
    const DosResult closed = closeFd(handle);
    unlink(temporary.c_str());
    return closed;
}
