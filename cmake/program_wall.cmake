# The wall around the program's own folders (app, gfx, res, input, data): they reach the machine
# only through src/pc. A check before each library is compiled fails on an SDL, libopenmpt,
# ncurses or POSIX include in the folder; once the libraries are built, a check of each one's
# objects fails on any symbol they refer to beyond the program's own layers, the host hooks and
# the pure computation check_wall_symbols.cmake allows; and their libraries may link only
# vortelix_pc, one another and (app alone) the sound kit. The sound kit's folder gets the include
# check too (libopenmpt allowed), through vortelix_sound_kit_wall.
include_guard(GLOBAL)

# What a program library may link and whose definitions its objects may use.
function(vortelix_wall_layers target result)
  set(layers vortelix_pc vortelix_app vortelix_gfx vortelix_res vortelix_input vortelix_data)
  if(target STREQUAL "vortelix_app")
    list(APPEND layers vortelix_sound)
  endif()
  set(${result} ${layers} PARENT_SCOPE)
endfunction()

function(vortelix_check_wall_links target)
  vortelix_wall_layers(${target} allowed)
  get_target_property(links ${target} LINK_LIBRARIES)
  if(NOT links)
    return()
  endif()
  foreach(link IN LISTS links)
    if(NOT link IN_LIST allowed)
      message(FATAL_ERROR "${target} links ${link}: the program's libraries reach the machine "
                          "only through vortelix_pc")
    endif()
  endforeach()
endfunction()

# Checks the symbols the library's objects refer to; part of the default build.
function(vortelix_check_wall_symbols target)
  # The native build checks the symbols; the browser's C++ runtime (libc++) has names of its own.
  if(EMSCRIPTEN)
    return()
  endif()
  set(wall_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  vortelix_wall_layers(${target} layers)
  set(layer_files "")
  foreach(layer IN LISTS layers)
    list(APPEND layer_files $<TARGET_FILE:${layer}>)
  endforeach()
  list(JOIN layer_files "|" layer_arg)
  if(VORTELIX_SANITIZE OR VORTELIX_FUZZ)
    set(sanitized ON)
  else()
    set(sanitized OFF)
  endif()
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(stamp ${binary_dir}/${target}.wall-symbols-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DCHECKED=$<TARGET_FILE:${target}>
            -DLAYERS=${layer_arg} -DHOOKS=${VORTELIX_SRC}/pc/host_hooks.h -DSANITIZED=${sanitized}
            -DSTAMP=${stamp} -P ${wall_dir}/check_wall_symbols.cmake
    DEPENDS ${target} ${layers} ${VORTELIX_SRC}/pc/host_hooks.h
            ${wall_dir}/check_wall_symbols.cmake
    COMMENT "Checking the symbols of ${target}"
    VERBATIM)
  add_custom_target(${target}_symbols ALL DEPENDS ${stamp})
endfunction()

# Fails the build of target when a source or header in its folder includes a header of RULE's
# list (check_wall_includes.cmake).
function(vortelix_check_wall_includes target rule)
  set(wall_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  get_target_property(folder ${target} SOURCE_DIR)
  file(GLOB files CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.wall-files)
  file(WRITE ${list_file} "${files}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.wall-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DRULE=${rule} -DSTAMP=${stamp}
            -P ${wall_dir}/check_wall_includes.cmake
    DEPENDS ${files} ${list_file} ${wall_dir}/check_wall_includes.cmake
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_wall DEPENDS ${stamp})
  add_dependencies(${target} ${target}_wall)
endfunction()

function(vortelix_program_library target)
  vortelix_check_wall_includes(${target} program)
  # Links and symbols are checked once every folder has added its libraries.
  foreach(check vortelix_check_wall_links vortelix_check_wall_symbols)
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL ${check} [[${target}]])")
  endforeach()
endfunction()

# The sound kit's own wall: its folder includes no platform header (POSIX, SDL, X11, terminal,
# sound server); it reaches the machine through src/pc and libopenmpt.
function(vortelix_sound_kit_wall target)
  vortelix_check_wall_includes(${target} kit)
endfunction()
