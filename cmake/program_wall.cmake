# The wall around the program's own folders (app, gfx, res, input, data): they reach the machine
# only through src/pc. Their sources get src/pc/forbidden.h force-included, a check before each
# library is compiled fails on an SDL, libopenmpt, ncurses or POSIX include in the folder, and
# their libraries may link only vortelix_pc, one another and (app alone) the sound kit.
include_guard(GLOBAL)

function(vortelix_check_wall_links target)
  set(allowed vortelix_pc vortelix_app vortelix_gfx vortelix_res vortelix_input vortelix_data)
  if(target STREQUAL "vortelix_app")
    list(APPEND allowed vortelix_sound)
  endif()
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

function(vortelix_program_library target)
  set(wall_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_compile_options(${target} PRIVATE -include ${VORTELIX_SRC}/pc/forbidden.h)
  get_target_property(folder ${target} SOURCE_DIR)
  file(GLOB files CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.wall-files)
  file(WRITE ${list_file} "${files}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.wall-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DSTAMP=${stamp}
            -P ${wall_dir}/check_wall_includes.cmake
    DEPENDS ${files} ${list_file} ${wall_dir}/check_wall_includes.cmake
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_wall DEPENDS ${stamp})
  add_dependencies(${target} ${target}_wall)
  # Links are checked once every folder has added its own.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL vortelix_check_wall_links [[${target}]])")
endfunction()
