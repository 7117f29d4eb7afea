# GCC 12 at -O2/-O3 reports false -Wrestrict (GCC PR 105329, std::string concatenation) and false
# -Warray-bounds and -Wstringop-overread (GCC PR 107138, a vector insert of a few bytes) in the
# std::string and std::vector code it inlines. Fixed in GCC 13, so the warnings stay on there.
include_guard(GLOBAL)

# Quiets them for the targets of the calling folder and below, or for the one target named.
function(vortelix_quiet_gcc12_false_warnings)
  set(options
    "$<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict;-Wno-array-bounds;-Wno-stringop-overread>")
  if(ARGC EQUAL 0)
    add_compile_options("${options}")
  else()
    target_compile_options(${ARGV0} PRIVATE "${options}")
  endif()
endfunction()
