# clang-tidy with the checks of .clang-tidy on every C++ source as it compiles (VORTELIX_TIDY, on
# in the test preset); with warnings as errors a finding fails the build. A check added to
# .clang-tidy comes with its fixes over the tree (scripts/tidy-fix).
include_guard(GLOBAL)

option(VORTELIX_TIDY "Run clang-tidy on every C++ source as it compiles" OFF)

if(VORTELIX_TIDY)
  find_program(VORTELIX_CLANG_TIDY NAMES clang-tidy REQUIRED)
  # Every target made from here on. GCC's own warning options (the compile commands are GCC's in
  # most builds) are no finding.
  set(CMAKE_CXX_CLANG_TIDY ${VORTELIX_CLANG_TIDY} --quiet --extra-arg=-Wno-unknown-warning-option)
  if(CMAKE_COMPILE_WARNING_AS_ERROR)
    list(APPEND CMAKE_CXX_CLANG_TIDY --warnings-as-errors=*)
  endif()
endif()
