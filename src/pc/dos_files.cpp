#include "pc/dos_files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "pc/dos_names.h"

namespace {

DosResult failure() {
    return DosResult{-1, errno};
}

int fd(long handle) {
    return static_cast<int>(handle);
}

} // namespace

DosResult dosOpenForReading(const char* fileName) {
    const int opened = open(dosHostPath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
    return opened < 0 ? failure() : DosResult{opened, 0};
}

DosResult dosCreate(const char* fileName) {
    if (!dosMakeFoldersFor(fileName)) {
        return failure();
    }
    const int opened =
        open(dosHostPath(fileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return opened < 0 ? failure() : DosResult{opened, 0};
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
    if (close(fd(handle)) != 0 && errno != EINTR) {
        return failure();
    }
    return DosResult{0, 0};
}
