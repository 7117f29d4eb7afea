# How the browser edition's programs are linked.

# A program node runs as the native one runs: the machine's files through NODERAWFS, its
# command line, environment, umask, stdin, stdout and stderr, and its exit status (the pre-js
# hands the C library what emscripten does not take from node's process, and lets fsync reach
# the disk). The wasm file is compiled as the script starts, read by node's fs: the asynchronous
# way would hand its path to node's fetch(), which takes no file path.
function(vortelix_web_node_program target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
                      -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0
                      "-sEXPORTED_FUNCTIONS=['_main','_umask']"
                      "--pre-js=${CMAKE_SOURCE_DIR}/cmake/web_node_process.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_SOURCE_DIR}/cmake/web_node_process.js)
endfunction()
