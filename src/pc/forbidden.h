#pragma once
// Force-included into every source of the program's own folders (app, gfx, res, input, data):
// they reach the machine only through the virtual PC, so the C library's file, console, clock,
// environment and exit calls fail to compile there. The headers that declare them come first,
// so a standard header included later still sees its own declarations, and the C++ headers whose
// members share those names (ostream::write, chrono's clock, messages::open) are read before the
// names are taken.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <istream>
#include <locale>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#define VORTELIX_FORBIDDEN(...) program_code_reaches_the_machine_only_through_src_pc

#define fopen(...) VORTELIX_FORBIDDEN()
#define freopen(...) VORTELIX_FORBIDDEN()
#define fdopen(...) VORTELIX_FORBIDDEN()
#define fclose(...) VORTELIX_FORBIDDEN()
#define fread(...) VORTELIX_FORBIDDEN()
#define fwrite(...) VORTELIX_FORBIDDEN()
#define fgetc(...) VORTELIX_FORBIDDEN()
#define fgets(...) VORTELIX_FORBIDDEN()
#define fputc(...) VORTELIX_FORBIDDEN()
#define fputs(...) VORTELIX_FORBIDDEN()
#define getc(...) VORTELIX_FORBIDDEN()
#define getchar(...) VORTELIX_FORBIDDEN()
#define putc(...) VORTELIX_FORBIDDEN()
#define putchar(...) VORTELIX_FORBIDDEN()
#define puts(...) VORTELIX_FORBIDDEN()
#define fseek(...) VORTELIX_FORBIDDEN()
#define ftell(...) VORTELIX_FORBIDDEN()
#define rewind(...) VORTELIX_FORBIDDEN()
#define fflush(...) VORTELIX_FORBIDDEN()
#define printf(...) VORTELIX_FORBIDDEN()
#define fprintf(...) VORTELIX_FORBIDDEN()
#define vprintf(...) VORTELIX_FORBIDDEN()
#define vfprintf(...) VORTELIX_FORBIDDEN()
#define scanf(...) VORTELIX_FORBIDDEN()
#define fscanf(...) VORTELIX_FORBIDDEN()
#define perror(...) VORTELIX_FORBIDDEN()
#define rename(...) VORTELIX_FORBIDDEN()
#define tmpfile(...) VORTELIX_FORBIDDEN()
#define open(...) VORTELIX_FORBIDDEN()
#define openat(...) VORTELIX_FORBIDDEN()
#define creat(...) VORTELIX_FORBIDDEN()
#define close(...) VORTELIX_FORBIDDEN()
#define read(...) VORTELIX_FORBIDDEN()
#define write(...) VORTELIX_FORBIDDEN()
#define lseek(...) VORTELIX_FORBIDDEN()
#define unlink(...) VORTELIX_FORBIDDEN()
#define getenv(...) VORTELIX_FORBIDDEN()
#define secure_getenv(...) VORTELIX_FORBIDDEN()
#define setenv(...) VORTELIX_FORBIDDEN()
#define unsetenv(...) VORTELIX_FORBIDDEN()
#define putenv(...) VORTELIX_FORBIDDEN()
#define time(...) VORTELIX_FORBIDDEN()
#define clock(...) VORTELIX_FORBIDDEN()
#define clock_gettime(...) VORTELIX_FORBIDDEN()
#define gettimeofday(...) VORTELIX_FORBIDDEN()
#define sleep(...) VORTELIX_FORBIDDEN()
#define usleep(...) VORTELIX_FORBIDDEN()
#define nanosleep(...) VORTELIX_FORBIDDEN()
#define exit(...) VORTELIX_FORBIDDEN()
#define _exit(...) VORTELIX_FORBIDDEN()
#define _Exit(...) VORTELIX_FORBIDDEN()
#define quick_exit(...) VORTELIX_FORBIDDEN()
#define atexit(...) VORTELIX_FORBIDDEN()
#define system(...) VORTELIX_FORBIDDEN()
#define popen(...) VORTELIX_FORBIDDEN()
