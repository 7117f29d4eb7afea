// errno values as the kit's codes: each Linux condition takes the code its DOS counterpart had.
#include <cerrno>

#include "pc/dos_files.h"
#include "sound/errors.h"

std::uint16_t soundFileErrorCode(int errorNumber, FileAccess access) {
    switch (errorNumber) {
    // A FIFO or a device where a file should be: the file cannot be opened.
    case kDosErrorNotAFile:
        return kErrFileOpen;
    // DOS 2 file not found, 3 path not found, 15 invalid drive, 20 unknown unit.
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case ENXIO:
    case ENODEV:
        return kErrFileNotFound;
    // DOS 4 too many open files.
    case EMFILE:
    case ENFILE:
        return kErrTooManyFiles;
    // DOS 5 access denied (a directory opened as a file included), 19 write-protected disk,
    // 32 sharing violation.
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
        return kErrAccessDenied;
    // DOS 6 invalid handle.
    case EBADF:
        return kErrInvalidFileHandle;
    // DOS 8 insufficient memory.
    case ENOMEM:
        return kErrOutOfMemory;
    // DOS 9 invalid memory block address: a buffer the system cannot reach.
    case EFAULT:
        return kErrInvalidBlock;
    // DOS wrote short on a full disk, which the kit reports as a full disk; Linux says ENOSPC.
    case ENOSPC:
    case EDQUOT:
        return kErrDiskFull;
    // DOS 80 file exists.
    case EEXIST:
        return kErrFileExists;
    default:
        break;
    }
    // DOS 29 write fault, 30 read fault (EIO) and every other number go by the access.
    switch (access) {
    case FileAccess::Reading:
        return kErrFileRead;
    case FileAccess::Writing:
        return kErrFileWrite;
    case FileAccess::Other:
        break;
    }
    return kErrUndefined;
}
