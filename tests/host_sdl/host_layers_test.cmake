# The real host's include layers, case by case: a scratch tree with one file that includes one
# header, and whether the check passes it.
# Run with -DCHECK=check_host_layers.cmake -DWORK=scratch dir.
set(order run,video,audio,capture,input,text)
set(failures "")

# Each case: the including file under host/, the include line ("@" for a double quote), and
# 1 where the check must pass it.
set(cases
  "sdl/video/a.cpp|#include @host/sdl/run/b.h@|1"
  "sdl/video/a.cpp|#include @host/sdl/video/b.h@|1"
  "sdl/video/a.cpp|#include @host/shared/b.h@|1"
  "sdl/text/a.h|#include @host/sdl/input/b.h@|1"
  "sdl/a.cpp|#include @host/sdl/text/b.h@|1"
  "sdl/audio/a.cpp|#include @host/capture/b.h@|1"
  "shared/a.cpp|#include @host/terminal/b.h@|1"
  "sdl/run/a.cpp|#include @host/sdl/video/b.h@|0"
  "sdl/video/a.cpp|#include @host/sdl/audio/b.h@|0"
  "sdl/capture/a.h|#include @host/sdl/input/b.h@|0"
  "sdl/text/a.cpp|#include @host/sdl/b.h@|0"
  "shared/a.h|#include @host/sdl/run/b.h@|0"
  "sdl/input/a.cpp|  #  include @host/sdl/text/b.h@|0"
  "sdl/other/a.cpp|#include @pc/b.h@|0")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 expected)
  string(REPLACE "@" "\"" line "${line}")
  file(REMOVE_RECURSE ${WORK}/src)
  file(WRITE ${WORK}/src/host/${file} "// a source\n#include <vector>\n${line}\nint x;\n")
  file(REMOVE ${WORK}/stamp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${WORK}/src -DORDER=${order}
                          -DSTAMP=${WORK}/stamp -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0 AND EXISTS ${WORK}/stamp)
    set(passed 1)
  else()
    set(passed 0)
  endif()
  if(NOT passed EQUAL expected)
    string(APPEND failures "\n  host/${file}: ${line}: passed ${passed}, expected ${expected}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "the layer check is wrong:${failures}")
endif()
