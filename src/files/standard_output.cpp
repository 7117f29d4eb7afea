#include "files/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

bool standardOutputFlushed(const char* program) {
    errno = 0;
    std::cout.flush(); // the C library's stdout underneath, so its failures are stdout's
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                     std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    return true;
}
