// errno to the kit's codes, following the DOS error numbers the kit knew.
#include <cerrno>
#include <gtest/gtest.h>

#include "sound/errors.h"

namespace {

// One errno value with the code expected for each kind of access. The three codes differ only
// where the number alone does not settle the result: ENOENT has one code throughout, EIO has
// three.
struct ErrorCase {
    int errorNumber;
    std::uint16_t reading, writing, other;
    // Text for the reading code only, without the "MIDAS Error: " prefix and newline that a failed
    // load prints.
    const char* readingMessage;
};

// Rows fill the fields by position, and the three codes share one type, so swapping two of them
// still compiles. The last three rows probe the fallback with zero, a negative number and a very
// large one.
const ErrorCase kCases[] = {
    // Not found: DOS 2, 3, 15, 20.
    {ENOENT, kErrFileNotFound, kErrFileNotFound, kErrFileNotFound, "File does not exist"},
    {ENOTDIR, kErrFileNotFound, kErrFileNotFound, kErrFileNotFound, "File does not exist"},
    {ENAMETOOLONG, kErrFileNotFound, kErrFileNotFound, kErrFileNotFound, "File does not exist"},
    {ELOOP, kErrFileNotFound, kErrFileNotFound, kErrFileNotFound, "File does not exist"},
    {ENXIO, kErrFileNotFound, kErrFileNotFound, kErrFileNotFound, "File does not exist"},
    {ENODEV, kErrFileNotFound, kErrFileNotFound, kErrFileNotFound, "File does not exist"},
    // DOS 4.
    {EMFILE, kErrTooManyFiles, kErrTooManyFiles, kErrTooManyFiles, "Too many open files"},
    {ENFILE, kErrTooManyFiles, kErrTooManyFiles, kErrTooManyFiles, "Too many open files"},
    // DOS 5, 19, 32.
    {EACCES, kErrAccessDenied, kErrAccessDenied, kErrAccessDenied, "Access denied"},
    {EPERM, kErrAccessDenied, kErrAccessDenied, kErrAccessDenied, "Access denied"},
    {EISDIR, kErrAccessDenied, kErrAccessDenied, kErrAccessDenied, "Access denied"},
    {EROFS, kErrAccessDenied, kErrAccessDenied, kErrAccessDenied, "Access denied"},
    {EBUSY, kErrAccessDenied, kErrAccessDenied, kErrAccessDenied, "Access denied"},
    {ETXTBSY, kErrAccessDenied, kErrAccessDenied, kErrAccessDenied, "Access denied"},
    // DOS 6, 8, 9.
    {EBADF, kErrInvalidFileHandle, kErrInvalidFileHandle, kErrInvalidFileHandle,
     "Invalid file handle"},
    {ENOMEM, kErrOutOfMemory, kErrOutOfMemory, kErrOutOfMemory, "Out of conventional memory"},
    {EFAULT, kErrInvalidBlock, kErrInvalidBlock, kErrInvalidBlock,
     "Invalid conventional memory block"},
    // A full disk, which DOS showed as a short write.
    {ENOSPC, kErrDiskFull, kErrDiskFull, kErrDiskFull, "Disk full"},
    {EDQUOT, kErrDiskFull, kErrDiskFull, kErrDiskFull, "Disk full"},
    // DOS 80.
    {EEXIST, kErrFileExists, kErrFileExists, kErrFileExists, "File exists"},
    // DOS 29 and 30, and every number the table does not know, go by the access.
    {EIO, kErrFileRead, kErrFileWrite, kErrUndefined, "Unable to read file"},
    {EINVAL, kErrFileRead, kErrFileWrite, kErrUndefined, "Unable to read file"},
    {EAGAIN, kErrFileRead, kErrFileWrite, kErrUndefined, "Unable to read file"},
    {EFBIG, kErrFileRead, kErrFileWrite, kErrUndefined, "Unable to read file"},
    {EPIPE, kErrFileRead, kErrFileWrite, kErrUndefined, "Unable to read file"},
    {0, kErrFileRead, kErrFileWrite, kErrUndefined, "Unable to read file"},
    {-1, kErrFileRead, kErrFileWrite, kErrUndefined, "Unable to read file"},
    {100000, kErrFileRead, kErrFileWrite, kErrUndefined, "Unable to read file"},
};

class FileErrorCodeTest : public ::testing::TestWithParam<ErrorCase> {};

// Each row runs as its own test. The checks are EXPECT, not ASSERT, so one wrong code does not
// hide the results for the other accesses.
TEST_P(FileErrorCodeTest, MapsByNumberThenByAccess) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(soundFileErrorCode(c.errorNumber, FileAccess::Reading), c.reading);
    EXPECT_EQ(soundFileErrorCode(c.errorNumber, FileAccess::Writing), c.writing);
    EXPECT_EQ(soundFileErrorCode(c.errorNumber, FileAccess::Other), c.other);
    // Chains the two lookups: ENOSPC must map to kErrDiskFull, and that code must give "Disk
    // full". The characters are compared, not the pointers.
    EXPECT_STREQ(soundErrorMessage(soundFileErrorCode(c.errorNumber, FileAccess::Reading)),
                 c.readingMessage);
}

// Tests are named by row index from 0, so ENOENT is
// Errno/FileErrorCodeTest.MapsByNumberThenByAccess/0 and EIO ends in /20. A row inserted in the
// middle renumbers those after it, which matters to test filters.
INSTANTIATE_TEST_SUITE_P(Errno, FileErrorCodeTest, ::testing::ValuesIn(kCases));

} // namespace
