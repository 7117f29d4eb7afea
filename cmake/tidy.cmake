# clang-tidy with the checks of .clang-tidy on every C++ source as it compiles (VORTELIX_TIDY, the
# tidy preset); with warnings as errors a finding fails the build. A folder on a check's list
# below does not meet that check yet and is spared it until scripts/tidy-fix has been run over it.
include_guard(GLOBAL)

option(VORTELIX_TIDY "Run clang-tidy on every C++ source as it compiles" OFF)

# Each item: a check, then the folders (from the source root) that do not meet it yet; a target
# with a source in one of them is spared the check.
set(VORTELIX_TIDY_DEBTS
  "readability-braces-around-statements|src/host/capture|src/host/sim"
  "google-readability-casting|src/host/capture|src/host/sim|tests/host_sim")

function(vortelix_tidy_folder dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(folders "")
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "^\\$<")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
        cmake_path(GET source PARENT_PATH folder)
        file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
        list(APPEND folders ${folder})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set(spared "")
    foreach(debt IN LISTS VORTELIX_TIDY_DEBTS)
      string(REPLACE "|" ";" debt "${debt}")
      list(POP_FRONT debt check)
      foreach(owing IN LISTS debt)
        foreach(folder IN LISTS folders)
          if(folder STREQUAL owing OR folder MATCHES "^${owing}/")
            list(APPEND spared "-${check}")
          endif()
        endforeach()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES spared)
    # GCC's own warning options (the compile commands are GCC's in most builds) are no finding.
    set(command ${VORTELIX_CLANG_TIDY} --quiet --extra-arg=-Wno-unknown-warning-option)
    if(CMAKE_COMPILE_WARNING_AS_ERROR)
      list(APPEND command --warnings-as-errors=*)
    endif()
    if(spared)
      list(JOIN spared "," spared)
      list(APPEND command --checks=${spared})
    endif()
    set_property(TARGET ${target} PROPERTY CXX_CLANG_TIDY ${command})
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    vortelix_tidy_folder(${subdirectory})
  endforeach()
endfunction()

if(VORTELIX_TIDY)
  find_program(VORTELIX_CLANG_TIDY NAMES clang-tidy REQUIRED)
  # Every folder's targets exist once the top folder is done.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vortelix_tidy_folder ${CMAKE_SOURCE_DIR})
endif()
