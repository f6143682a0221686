# What the scripts run with `cmake -P` share (the build's steps and the tests' checks):
#   require(VAR...)           stops the script unless each VAR was given (-DVAR=...)
#   run(WHAT COMMAND...)      runs one step; stops the script with the step's
#                             output if it fails, else leaves that output
#                             (stdout and stderr) in `output`
#   fail(TEXT)                notes one failure in `failures` and goes on
#   stop_if_failed(HEADING)   stops the script, listing the failures, if any
# A command line is passed as a list in a -D variable, never after "--":
# CMake 3.25 takes options such as -L there for its own.
function(require)
  foreach(var IN LISTS ARGN)
    if(NOT DEFINED ${var})
      cmake_path(GET CMAKE_SCRIPT_MODE_FILE FILENAME script)
      message(FATAL_ERROR "${script}: -D${var}=... is required")
    endif()
  endforeach()
endfunction()

function(run what)
  execute_process(
    COMMAND ${ARGN}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

macro(stop_if_failed heading)
  if(failures)
    message(FATAL_ERROR "${heading}:\n${failures}")
  endif()
endmacro()
