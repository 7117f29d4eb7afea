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

# The program a page runs: a factory (createVortelix) the page's script calls once per run, the
# files in memory (the page writes the disk's), main called by the page when the user starts it,
# and the waits of the program (hostIdle) through ASYNCIFY, which leaves out libopenmpt: it never
# waits, and instrumenting it would add half a megabyte.
function(vortelix_web_page_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=web -sMODULARIZE=1
                      -sEXPORT_NAME=createVortelix -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
                      -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -sASYNCIFY=1
                      -sASYNCIFY_STACK_SIZE=65536
                      "-sASYNCIFY_REMOVE=[\"OpenMPT::*\",\"openmpt::*\",\"mpt::*\"]"
                      "-sEXPORTED_FUNCTIONS=[\"_main\",\"_vortelixFit\",\"_vortelixDiskFile\"]"
                      "-sEXPORTED_RUNTIME_METHODS=[\"callMain\",\"FS\",\"UTF8ToString\"]")
endfunction()
