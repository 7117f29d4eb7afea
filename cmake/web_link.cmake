# How the browser edition's programs are linked.

# A program node runs as the native one runs: the machine's files through NODERAWFS, its
# command line, stdin, stdout and stderr, and its exit status.
function(vortelix_web_node_program target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
                      -sENVIRONMENT=node)
endfunction()
