# The include check of the walls, case by case: for the program's folders it fails on each
# platform header and libopenmpt and passes the standard and the project's own headers; for the
# sound kit it fails on each platform header and passes libopenmpt and the standard headers.
# Run with -DCHECK=check_wall_includes.cmake -DWORK=scratch dir.
file(MAKE_DIRECTORY ${WORK})
set(failures "")

function(include_check rule line result)
  file(WRITE ${WORK}/scanned.cpp "// a source\n${line}\nint x;\n")
  file(WRITE ${WORK}/list "${WORK}/scanned.cpp")
  file(REMOVE ${WORK}/stamp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DLIST=${WORK}/list -DRULE=${rule} -DSTAMP=${WORK}/stamp
                          -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE message)
  if(rc EQUAL 0 AND EXISTS ${WORK}/stamp)
    set(${result} passed PARENT_SCOPE)
  elseif(message MATCHES "reach(es)? the machine only through src/pc[^\n]*:[ \n]+[^\n]*scanned\\.cpp: ")
    set(${result} refused PARENT_SCOPE)
  else()
    set(${result} "failed without naming the file: ${message}" PARENT_SCOPE)
  endif()
endfunction()

set(platform_includes "#include <SDL2/SDL.h>" "#include \"SDL.h\"" "  #  include <unistd.h>"
  "#include <fcntl.h>" "#include <sys/stat.h>" "#include <ncursesw/curses.h>" "#include <term.h>"
  "#include <pthread.h>" "#include <csignal>" "#include <X11/Xlib.h>" "#include <xcb/xcb.h>"
  "#include <pulse/simple.h>")
set(standard_includes "#include <cstdint>" "#include <vector>" "#include <mutex>"
  "#include <thread>" "#include \"pc/heap.h\"")
list(JOIN platform_includes "|" platform_includes)
list(JOIN standard_includes "|" standard_includes)
# Rule, then whether the include is refused or passes, then its lines.
set(cases
  "program|refused|${platform_includes}|#include <libopenmpt/libopenmpt.hpp>"
  "program|passed|${standard_includes}|#include \"res/library_format.h\""
  "kit|refused|${platform_includes}"
  "kit|passed|${standard_includes}|#include <libopenmpt/libopenmpt.hpp>|#include \"sound/kit.h\"")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(POP_FRONT fields rule expected)
  foreach(line IN LISTS fields)
    include_check(${rule} "${line}" result)
    if(NOT result STREQUAL expected)
      string(APPEND failures "\n  ${rule}: ${line}: ${result}, not ${expected}")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "the include check does not hold:${failures}")
endif()
