# Fails when a file of the real host includes one from a layer above its own; touches STAMP when
# none does. The layers, lowest first: host/shared, the folders of host/sdl in ORDER (a comma
# list), then host/sdl itself (main and the hooks). A file includes from its own layer and those
# below; what lies outside the layers (host/capture, host/terminal, pc, sound) is not counted.
# Run with -DSRC=src folder -DORDER=folders -DSTAMP=file.
get_filename_component(SRC "${SRC}" ABSOLUTE)
string(REPLACE "," ";" order "${ORDER}")
set(layers shared)
foreach(folder IN LISTS order)
  list(APPEND layers sdl/${folder})
endforeach()
list(APPEND layers sdl)

# The layer of a path under host/, -1 outside them.
function(layer_of path result)
  get_filename_component(folder ${path} DIRECTORY)
  list(FIND layers "${folder}" index)
  set(${result} ${index} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SRC}/host
     ${SRC}/host/shared/*.h ${SRC}/host/shared/*.cpp ${SRC}/host/sdl/*.h ${SRC}/host/sdl/*.cpp)
set(failed "")
foreach(file IN LISTS files)
  layer_of(${file} own)
  if(own EQUAL -1)
    string(APPEND failed "\n  host/${file}: in a folder that is no layer")
    continue()
  endif()
  file(STRINGS ${SRC}/host/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"host/")
  foreach(line IN LISTS lines)
    if(line MATCHES "\"host/([^\"]+)\"")
      layer_of(${CMAKE_MATCH_1} included)
      if(included GREATER own)
        string(APPEND failed "\n  host/${file}: ${line}")
      endif()
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "the real host includes from a higher layer:${failed}")
endif()
file(TOUCH ${STAMP})
