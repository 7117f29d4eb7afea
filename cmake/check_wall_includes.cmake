# Fails on an include of a platform header in the files listed in LIST; touches STAMP when there
# is none. RULE "program" (the program's folders) refuses SDL, libopenmpt, ncurses, X11, the sound
# servers and POSIX; RULE "kit" (the sound kit) the same but libopenmpt, which it plays through.
file(READ ${LIST} files)
set(platform
  "SDL[^>\"]*" "n?curses[^>\"]*" "term\\.h" "unistd\\.h" "fcntl\\.h"
  "sys/[^>\"]*" "pthread\\.h" "dirent\\.h" "termios\\.h" "poll\\.h" "dlfcn\\.h" "signal\\.h"
  "csignal" "spawn\\.h" "sched\\.h" "semaphore\\.h" "pwd\\.h" "grp\\.h" "glob\\.h" "libgen\\.h"
  "X11/[^>\"]*" "xcb/[^>\"]*" "alsa/[^>\"]*" "pulse/[^>\"]*")
if(RULE STREQUAL "program")
  set(forbidden ${platform} "libopenmpt/[^>\"]*")
  set(rule_text "the program's folders reach the machine only through src/pc")
elseif(RULE STREQUAL "kit")
  set(forbidden ${platform})
  set(rule_text "the sound kit reaches the machine only through src/pc and libopenmpt")
else()
  message(FATAL_ERROR "unknown include rule '${RULE}' (program or kit)")
endif()
list(JOIN forbidden "|" pattern)
set(failed "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*[<\"](${pattern})[>\"]")
      string(APPEND failed "\n  ${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "${rule_text}:${failed}")
endif()
file(TOUCH ${STAMP})
