# The symbol check of the program's libraries, case by case: each case is compiled to an object,
# unoptimised and as a release build optimises it, and the build's own check runs on it against
# the build's own layers. A call that reaches the machine fails with the rule's message naming
# the symbol; ordinary computation and the virtual PC's calls pass.
# Run with -DCXX=compiler -DFLAGS=flags|... -DSRC=src folder -DNM=nm -DLAYERS=archive|...
#          -DHOOKS=pc/host_hooks.h -DSANITIZED=ON|OFF -DCHECK=check_wall_symbols.cmake -DWORK=dir.
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" flags "${FLAGS}")
set(levels "-O0" "-O2 -D_FORTIFY_SOURCE=3")
set(failures "")

# Compiles code at a level and runs the check on it; status gets "passed", "refused" or the
# compiler's complaint, output the check's message.
function(check_case code level status output)
  # Cases are list items, so "@" stands for a semicolon in them.
  string(REPLACE "@" ";" code "${code}")
  file(WRITE ${WORK}/case.cpp "${code}\n")
  file(REMOVE ${WORK}/case.o ${WORK}/stamp)
  separate_arguments(level_flags UNIX_COMMAND "${level}")
  execute_process(COMMAND ${CXX} -std=c++20 ${flags} ${level_flags} -I${SRC} -c ${WORK}/case.cpp
                          -o ${WORK}/case.o
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE compiler)
  if(NOT rc EQUAL 0)
    set(${status} "not compiled: ${compiler}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM} -DCHECKED=${WORK}/case.o -DLAYERS=${LAYERS}
                          -DHOOKS=${HOOKS} -DSANITIZED=${SANITIZED} -DSTAMP=${WORK}/stamp
                          -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 AND EXISTS ${WORK}/stamp)
    set(${status} passed PARENT_SCOPE)
  else()
    set(${status} refused PARENT_SCOPE)
  endif()
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

# Each forbidden case: code, then a regular expression for a symbol the message must name.
set(forbidden
  "#include <fstream>\nvoid f() { std::ofstream(\"X\") << 1@ }" "std::basic_ofstream<.*"
  "#include <iostream>\nvoid f() { std::cout << 1@ }" "std::cout"
  "#include <chrono>\nlong f() { return std::chrono::steady_clock::now().time_since_epoch().count()@ }"
  "std::chrono::(_V2::)?steady_clock::now\\(\\)"
  "#include <chrono>\nlong f() { return std::chrono::system_clock::now().time_since_epoch().count()@ }"
  "std::chrono::(_V2::)?system_clock::now\\(\\)"
  "#include <cstdlib>\nvoid f() { std::abort()@ }" "abort"
  "#include <cstdlib>\nvoid f() { std::exit(1)@ }" "exit"
  "#include <cstdlib>\nvoid g() {}\nvoid f() { std::atexit(g)@ }" "atexit"
  "#include <cstdlib>\nconst char* f() { return std::getenv(\"HOME\")@ }" "getenv"
  "#include <cstdio>\nstd::FILE* f() { return std::fopen(\"X\", \"rb\")@ }" "fopen(64)?"
  "#include <cstdio>\nvoid f(int n) { std::printf(\"%d\", n)@ }" "(__)?printf(_chk)?"
  "#include <cstdio>\nvoid f() { std::puts(\"x\")@ }" "puts"
  "#include <cstdio>\nvoid f(int n) { std::fprintf(stderr, \"%d\", n)@ }" "(__)?fprintf(_chk)?"
  "#include <ctime>\nstd::time_t f() { return std::time(nullptr)@ }" "time"
  "#include <chrono>\n#include <thread>\nvoid f() { std::this_thread::sleep_for(std::chrono::seconds(1))@ }"
  "std::this_thread::__sleep_for\\(.*|nanosleep"
  # Declared by hand, with no header the include check would see.
  "extern \"C\" int open(const char*, int, ...)@\nint f() { return open(\"X\", 0)@ }" "open"
  "extern \"C\" long read(int, void*, unsigned long)@\nlong f(char* b) { return read(0, b, 1)@ }"
  "read"
  "extern \"C\" unsigned sleep(unsigned)@\nvoid f() { sleep(1)@ }" "sleep")
set(rule "program code reaches the machine only through src/pc:")
list(LENGTH forbidden count)
math(EXPR last "${count} - 1")
foreach(level IN LISTS levels)
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET forbidden ${i} code)
    list(GET forbidden ${j} symbol)
    check_case("${code}" "${level}" status output)
    string(FIND "${output}" "${rule}" at)
    if(NOT status STREQUAL "refused")
      string(APPEND failures "\n  ${level}: ${status} behind the wall: ${code}")
    elseif(at EQUAL -1 OR NOT output MATCHES "\n +(${symbol}) in case\\.o")
      string(APPEND failures "\n  ${level}: refused without naming ${symbol} under the rule: ${code}\n${output}")
    endif()
  endforeach()
endforeach()

set(allowed
  "#include <algorithm>\n#include <vector>\nint f() { std::vector<int> v{3, 1, 2}@ std::sort(v.begin(), v.end())@ v.push_back(4)@ return *std::remove(v.begin(), v.end(), 1)@ }"
  "#include <cstring>\nint f(char* d, const char* s, unsigned n) { std::memcpy(d, s, n)@ std::memmove(d + 1, d, n)@ std::memset(d, 0, n)@ return std::memcmp(d, s, n) + static_cast<int>(std::strlen(s))@ }"
  "#include <memory>\n#include <string>\n#include <sstream>\n#include <chrono>\n#include <locale>\n#include <map>\nint f(const char* s) { auto p = std::make_unique<std::string>(s)@ *p += \"x\"@ return static_cast<int>(p->substr(1).find('x'))@ }"
  "#include <map>\n#include <string>\n#include <unordered_map>\nint f(int k) { std::map<std::string, int> m@ m[\"a\"] = k@ std::unordered_map<int, int> h@ h[k] = 1@ return m.begin()->second + h.at(k)@ }"
  "#include <functional>\n#include <optional>\n#include <stdexcept>\nint f(int k) { std::function<int(int)> g = [](int x) { return x + 1@ }@ try { if (k < 0) { throw std::runtime_error(\"k\")@ } } catch (const std::exception&) { return -1@ } return std::optional<int>(g(k)).value()@ }"
  "#include \"pc/heap.h\"\n#include \"pc/dos_files.h\"\n#include \"pc/host_hooks.h\"\n#include \"res/library.h\"\nvoid f() { heapFree(heapAlloc(1))@ dosClose(dosOpenForReading(\"X\").value)@ hostIdle()@ libFindMember(\"X\")@ }")
foreach(level IN LISTS levels)
  foreach(code IN LISTS allowed)
    check_case("${code}" "${level}" status output)
    if(NOT status STREQUAL "passed")
      string(APPEND failures "\n  ${level}: ${status} behind the wall: ${code}\n${output}")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "the wall's symbol check does not hold:${failures}")
endif()
