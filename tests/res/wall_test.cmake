# The wall around the program's folders, case by case: each forbidden call fails to compile
# with src/pc/forbidden.h force-included while ordinary standard code still compiles, and the
# include check fails on each forbidden header and passes the allowed ones.
# Run with -DCXX=compiler -DSRC=src folder -DCHECK=check_wall_includes.cmake -DWORK=scratch dir.
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# Cases are list items, so "@" stands for a semicolon in them.
function(compiles code result)
  string(REPLACE "@" ";" code "${code}")
  file(WRITE ${WORK}/case.cpp "${code}\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -include ${SRC}/pc/forbidden.h
                          -I${SRC} ${WORK}/case.cpp
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(${result} 1 PARENT_SCOPE)
  else()
    set(${result} 0 PARENT_SCOPE)
  endif()
endfunction()

set(forbidden_calls
  "std::FILE* f = std::fopen(\"X\", \"rb\")" "std::printf(\"x\")" "std::puts(\"x\")"
  "const char* v = std::getenv(\"HOME\")" "std::time_t t = std::time(nullptr)"
  "std::exit(1)" "int fd = open(\"X\", 0)" "char b[1]@ long n = read(0, b, 1)"
  "std::fprintf(stderr, \"x\")" "std::atexit(nullptr)" "sleep(1)")
foreach(call IN LISTS forbidden_calls)
  compiles("#include <cstdio>\n#include <cstdlib>\n#include <ctime>\nvoid f() { ${call}@ }" ok)
  if(ok)
    string(APPEND failures "\n  compiles behind the wall: ${call}")
  endif()
endforeach()

set(allowed_code
  "#include <algorithm>\n#include <vector>\nint f() { std::vector<int> v{3, 1, 2}@ std::sort(v.begin(), v.end())@ return *std::remove(v.begin(), v.end(), 1)@ }"
  "#include <cstring>\n#include <new>\nvoid f(char* d, const char* s) { std::memcpy(d, s, 1)@ }"
  "#include <memory>\n#include <string>\n#include <sstream>\n#include <chrono>\n#include <locale>\n#include <map>\nint f() { return static_cast<int>(std::make_unique<std::string>(\"x\")->size())@ }"
  "#include \"pc/heap.h\"\n#include \"pc/dos_files.h\"\nvoid f() { heapFree(heapAlloc(1))@ dosClose(dosOpenForReading(\"X\").value)@ }")
foreach(code IN LISTS allowed_code)
  compiles("${code}" ok)
  if(NOT ok)
    string(APPEND failures "\n  fails to compile behind the wall: ${code}")
  endif()
endforeach()

function(include_check line result)
  file(WRITE ${WORK}/scanned.cpp "// a source\n${line}\nint x;\n")
  file(WRITE ${WORK}/list "${WORK}/scanned.cpp")
  file(REMOVE ${WORK}/stamp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DLIST=${WORK}/list -DSTAMP=${WORK}/stamp -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0 AND EXISTS ${WORK}/stamp)
    set(${result} 1 PARENT_SCOPE)
  else()
    set(${result} 0 PARENT_SCOPE)
  endif()
endfunction()

set(forbidden_includes "#include <SDL2/SDL.h>" "#include \"SDL.h\"" "  #  include <unistd.h>"
  "#include <fcntl.h>" "#include <sys/stat.h>" "#include <libopenmpt/libopenmpt.hpp>"
  "#include <ncursesw/curses.h>" "#include <pthread.h>" "#include <csignal>")
foreach(line IN LISTS forbidden_includes)
  include_check("${line}" ok)
  if(ok)
    string(APPEND failures "\n  include passes the check: ${line}")
  endif()
endforeach()
set(allowed_includes "#include <cstdint>" "#include \"pc/heap.h\"" "#include <vector>"
  "#include \"res/library_format.h\"")
foreach(line IN LISTS allowed_includes)
  include_check("${line}" ok)
  if(NOT ok)
    string(APPEND failures "\n  include refused by the check: ${line}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "the wall does not hold:${failures}")
endif()
