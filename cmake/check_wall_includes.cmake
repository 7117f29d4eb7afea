# Fails on an include of SDL, libopenmpt, ncurses or a POSIX header in the files listed in LIST;
# touches STAMP when there is none.
file(READ ${LIST} files)
set(forbidden
  "SDL[^>\"]*" "libopenmpt/[^>\"]*" "n?curses[^>\"]*" "term\\.h" "unistd\\.h" "fcntl\\.h"
  "sys/[^>\"]*" "pthread\\.h" "dirent\\.h" "termios\\.h" "poll\\.h" "dlfcn\\.h" "signal\\.h"
  "csignal" "spawn\\.h" "sched\\.h" "semaphore\\.h" "pwd\\.h" "grp\\.h" "glob\\.h" "libgen\\.h"
  "X11/[^>\"]*" "alsa/[^>\"]*" "pulse/[^>\"]*")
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
  message(FATAL_ERROR "the program's folders reach the machine only through src/pc:${failed}")
endif()
file(TOUCH ${STAMP})
