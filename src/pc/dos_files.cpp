#include "pc/dos_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "pc/disk_source.h"
#include "pc/dos_names.h"

namespace {

// The files dosCreate made, written by the output rule until dosClose puts them in place.
std::vector<OutputFile>& createdFiles() {
    static std::vector<OutputFile> files;
    return files;
}

DosResult failure() {
    return DosResult{-1, errno};
}

int fd(long handle) {
    return static_cast<int>(handle);
}

// Takes the file dosCreate made under handle out of the list; one not open when handle is not
// such a file.
OutputFile takeCreated(long handle) {
    std::vector<OutputFile>& files = createdFiles();
    const auto found = std::find_if(files.begin(), files.end(), [&](const OutputFile& file) {
        return file.fd() == fd(handle);
    });
    if (found == files.end()) {
        return OutputFile{};
    }
    OutputFile file = std::move(*found);
    files.erase(found);
    return file;
}

DosResult failureOf(const OutputResult& result) {
    return DosResult{-1, result.error};
}

DosResult closeFd(long handle) {
    if (close(fd(handle)) != 0 && errno != EINTR) {
        return failure();
    }
    return DosResult{0, 0};
}

// A file with no name that lives as long as it is open. WebAssembly's C library has no
// memfd_create: there it is a temporary file unlinked at once.
int anonymousFile(const std::string& name) {
#ifdef __EMSCRIPTEN__
    (void)name;
    char pattern[] = "/tmp/vortelix-archived-XXXXXX";
    const int opened = mkstemp(pattern);
    if (opened >= 0) {
        unlink(pattern);
    }
    return opened;
#else
    return memfd_create(name.c_str(), MFD_CLOEXEC);
#endif
}

// A file of the archived disk, inflated whole into an anonymous file, so that reading and
// closing it are those of any file.
DosResult openArchived(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    int error = 0;
    if (!diskSourceArchive()->read(path, bytes, error)) {
        return DosResult{-1, error};
    }
    const int opened = anonymousFile(path);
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
    // A disk under DOS held only files: a folder, device or FIFO under the name is refused here,
    // before the output rule would write into it.
    struct stat old {};
    if (stat(dosHostPath(fileName).c_str(), &old) == 0 && !S_ISREG(old.st_mode)) {
        return DosResult{-1, S_ISDIR(old.st_mode) ? EISDIR : kDosErrorNotAFile};
    }
    OutputFile file;
    if (const OutputResult opened = file.open(dosHostPath(fileName)); !opened) {
        return failureOf(opened);
    }
    const int opened = file.fd();
    createdFiles().push_back(std::move(file));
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
    OutputFile file = takeCreated(handle);
    if (!file.isOpen()) {
        return closeFd(handle);
    }
    if (const OutputResult committed = file.commit(); !committed) {
        return failureOf(committed);
    }
    return DosResult{0, 0};
}

DosResult dosCloseDiscarding(long handle) {
    OutputFile file = takeCreated(handle);
    if (!file.isOpen()) {
        return closeFd(handle);
    }
    file.discard();
    return DosResult{0, 0};
}
