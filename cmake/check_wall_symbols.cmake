# Fails when an object in CHECKED refers to a symbol it does not define that is none of: defined
# by the program's own layers (the archives in LAYERS: vortelix_pc and the program's libraries),
# a host hook the virtual PC declares (the host* functions of HOOKS), or in the allow-list below
# (the C++ runtime, memory and string computation, the standard library's pure computation, and
# in SANITIZED builds the sanitizers' and fuzzer's instrumentation). What a program library
# refers to is what it can reach, whatever its source includes or declares for itself.
# Touches STAMP when every reference is allowed.
# Run with -DNM=nm -DCHECKED=file|file... -DLAYERS=archive|archive... -DHOOKS=pc/host_hooks.h
#          -DSANITIZED=ON|OFF -DSTAMP=file (CHECKED and LAYERS: objects or archives, "|" between).

cmake_minimum_required(VERSION 3.25)

# Each item a regular expression on a demangled name; at most nine groups each.
set(allowed
  # The C++ runtime: allocation, exceptions, RTTI, static objects' construction and destruction.
  "^operator (new|delete)(\\[\\])?\\("
  "^std::nothrow$"
  "^__cxa_[a-z_]+$"
  "^__gxx_personality_v0$"
  "^_Unwind_[A-Za-z]+$"
  "^__dso_handle$"
  "^_GLOBAL_OFFSET_TABLE_$"
  "^__stack_chk_(fail|guard)$"
  "^__libc_single_threaded$"
  "^(typeinfo|typeinfo name|vtable) for __cxxabiv1::"
  "^std::terminate\\(\\)$"
  "^std::type_info::"
  "^std::(rethrow_exception|current_exception|uncaught_exceptions)\\("
  "^std::__exception_ptr::"
  "^std::__throw_[a-z_]+\\("
  "^((typeinfo|typeinfo name|vtable) for )?std::(exception|bad_(alloc|array_new_length|cast|typeid|optional_access|variant_access|function_call|weak_ptr))(::|$)"
  "^((typeinfo|typeinfo name|vtable) for )?std::(logic_error|domain_error|invalid_argument|length_error|out_of_range|runtime_error|range_error|overflow_error|underflow_error)(::|$)"
  # Memory and strings, and the checked forms _FORTIFY_SOURCE turns them into.
  "^(memcpy|memmove|memset|memcmp|memchr|strlen|strnlen|strcmp|strncmp|strchr|strrchr)$"
  "^__(memcpy|memmove|memset)_chk$"
  # The standard library's computation: strings, the node containers' balancing and hashing,
  # number conversion. Members only: a function template's name starts with its return type.
  "^std::(__cxx11::)?basic_string<([a-z0-9_]+), std::char_traits<[a-z0-9_]+>, std::allocator<[a-z0-9_]+> ?>::"
  "^std::allocator<[a-z0-9_]+>::"
  "^std::_Rb_tree_(increment|decrement|insert_and_rebalance|rebalance_for_erase)\\("
  "^std::__detail::_List_node_base::"
  "^std::__detail::_Prime_rehash_policy::"
  "^std::_(Hash|Fnv_hash)_bytes\\("
  "^std::(to|from)_chars\\(")
if(SANITIZED)
  list(APPEND allowed "^__(asan|ubsan|sanitizer|sancov)_" "^__(start|stop)_(__sancov_[a-z]+|asan_globals)$")
endif()

# The hooks each host defines for the virtual PC: functions named host* declared in HOOKS.
file(STRINGS ${HOOKS} declarations REGEX "^[A-Za-z].*[ *&]host[A-Za-z0-9]*\\(")
set(hooks "")
foreach(line IN LISTS declarations)
  string(REGEX MATCH "host[A-Za-z0-9]*\\(" hook "${line}")
  list(APPEND hooks "${hook}")
endforeach()
if(NOT hooks)
  message(FATAL_ERROR "no host hooks declared in ${HOOKS}")
endif()

function(run_nm file option result)
  execute_process(COMMAND ${NM} ${option} -C ${file} OUTPUT_VARIABLE text ERROR_VARIABLE error
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} cannot read ${file}: ${error}")
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# Global symbols the layers define outright. Weak definitions (inline functions, template
# instances) are left out: a standard library instance one layer holds must not vouch for it.
string(REPLACE "|" ";" layers "${LAYERS}")
set(defined "")
foreach(layer IN LISTS layers)
  run_nm(${layer} --defined-only text)
  string(REGEX MATCHALL "\n[0-9a-fA-F]+ [TDBRGSC] [^\n]+" symbols "\n${text}")
  list(TRANSFORM symbols REPLACE "^\n[0-9a-fA-F]+ [TDBRGSC] " "")
  list(APPEND defined ${symbols})
endforeach()
list(REMOVE_DUPLICATES defined)

string(REPLACE "|" ";" checked "${CHECKED}")
set(failed "")
foreach(file IN LISTS checked)
  run_nm(${file} --undefined-only text)
  get_filename_component(name ${file} NAME)
  set(object ${name})
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  foreach(line IN LISTS lines)
    # An archive names each member before its symbols.
    if(line MATCHES "^([^ ].*):$")
      set(object "${name}(${CMAKE_MATCH_1})")
      continue()
    endif()
    if(NOT line MATCHES "^ +[Uvw] (.+)$")
      continue()
    endif()
    set(symbol "${CMAKE_MATCH_1}")
    set(ok FALSE)
    foreach(pattern IN LISTS allowed)
      if(symbol MATCHES "${pattern}")
        set(ok TRUE)
        break()
      endif()
    endforeach()
    if(NOT ok)
      string(REGEX MATCH "^host[A-Za-z0-9]*\\(" hook "${symbol}")
      if((hook AND hook IN_LIST hooks) OR symbol IN_LIST defined)
        set(ok TRUE)
      endif()
    endif()
    if(NOT ok)
      string(APPEND failed "\n  ${symbol} in ${object}")
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "program code reaches the machine only through src/pc:${failed}")
endif()
file(TOUCH ${STAMP})
