# palette's POSIX port layer tells the terminal by itself and writes its
# bytes with one write: it takes no source of the terminal layer, whose
# signal handlers, terminal modes and waits for keys would come with it.
# This reads the C library calls that the program makes (its undefined
# dynamic symbols) and fails on any of the terminal layer's.
#   cmake -DNM=<nm> -DPROGRAM=<palette> -P palette_imports.cmake
execute_process(COMMAND ${NM} -D --undefined-only ${PROGRAM}
                OUTPUT_VARIABLE imports ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${PROGRAM}: ${errors}")
endif()

# nm prints "U name" or "U name@VERSION", one a line.
function(imports_call call result)
  if(imports MATCHES "(^|\n) *U ${call}(@|\n|$)")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# What palette does call: a list that nm did not give cannot pass.  (A
# 32-bit build, with 64-bit file offsets, calls open64.)
foreach(call "open(64)?" write)
  imports_call(${call} found)
  if(NOT found)
    message(FATAL_ERROR "palette should call ${call}, but nm lists no such import:\n${imports}")
  endif()
endforeach()

# Signals, terminal modes and the waits for keys: the terminal layer's.
set(unwanted)
foreach(call sigaction sigprocmask signal raise tcgetattr tcsetattr tcflush poll ppoll pselect)
  imports_call(${call} found)
  if(found)
    list(APPEND unwanted ${call})
  endif()
endforeach()
if(unwanted)
  list(JOIN unwanted ", " unwanted)
  message(FATAL_ERROR "palette calls ${unwanted}: it links a part of the terminal layer")
endif()
message(STATUS "palette calls none of the terminal layer's functions")
