# cmake -DMODE=same_bits -DEMULATOR=... -DTARGET_DUMP=... -DNATIVE_DUMP=...
#       -DCASES=verification-cases.txt -DWORK_DIR=... -P check_grid_dumps.cmake
#   Dumps the grid and the states of the verification cases with the
#   target's kavendil-grid-dump (under EMULATOR, a list) and with the build
#   machine's, and compares the two.
# cmake -DMODE=self_check -DNATIVE_DUMP=... -DWORK_DIR=... -P check_grid_dumps.cmake
#   Shows that the comparison fails on one changed result bit and lets a NaN
#   of another sign pass: a dump against copies of itself with such changes.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(MODE NATIVE_DUMP WORK_DIR)

# dump(OUT_FILE COMMAND...): the grid that COMMAND prints, into OUT_FILE
# (stdout alone: an emulator may write to stderr).
function(dump out_file)
  execute_process(
    COMMAND ${ARGN}
    OUTPUT_FILE ${out_file}
    ERROR_VARIABLE error
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}): ${error}")
  endif()
endfunction()

# Runs the comparison (ARGN: more options); sets <prefix>_rc and <prefix>_output.
function(compare prefix expected actual)
  execute_process(
    COMMAND ${NATIVE_DUMP} --compare ${expected} ${actual} ${ARGN}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE rc)
  set(${prefix}_rc ${rc} PARENT_SCOPE)
  set(${prefix}_output "${output}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK_DIR})
if(MODE STREQUAL "same_bits")
  dump(${WORK_DIR}/target-grid.txt ${EMULATOR} ${TARGET_DUMP} --cases ${CASES})
  dump(${WORK_DIR}/build-machine-grid.txt ${NATIVE_DUMP} --cases ${CASES})
  compare(result ${WORK_DIR}/build-machine-grid.txt ${WORK_DIR}/target-grid.txt --cases ${CASES})
  message("expected: the build machine's module; actual: this build's, under the emulator\n"
          "${result_output}")
  if(NOT result_rc EQUAL 0)
    message(FATAL_ERROR "the module's results differ from the build machine's")
  endif()
elseif(MODE STREQUAL "self_check")
  set(original ${WORK_DIR}/self-check-grid.txt)
  dump(${original} ${NATIVE_DUMP})
  file(READ ${original} text)
  # The first result of state 0 (the molar mass of air) with its last bit flipped.
  string(REGEX MATCH "\n0 [0-9a-f]+" first "${text}")
  string(LENGTH "${first}" length)
  math(EXPR last "${length} - 1")
  string(SUBSTRING "${first}" 0 ${last} stem)
  string(SUBSTRING "${first}" ${last} 1 digit)
  set(digits "0123456789abcdef")
  string(FIND "${digits}" "${digit}" value)
  math(EXPR value "${value} ^ 1")
  string(SUBSTRING "${digits}" ${value} 1 flipped)
  string(REPLACE "${first} " "${stem}${flipped} " changed "${text}")
  file(WRITE ${WORK_DIR}/self-check-bit.txt "${changed}")
  compare(bit ${original} ${WORK_DIR}/self-check-bit.txt)
  if(bit_rc EQUAL 0 OR NOT bit_output MATCHES "state 0, [^\n]*XT48IF_PUAVMOLW count 2\n")
    message(FATAL_ERROR "a flipped bit in state 0 was not reported:\n${bit_output}")
  endif()
  # A NaN result with its sign changed.
  string(REGEX MATCH " [7f]ff8000000000000" nan "${text}")
  if(NOT nan)
    message(FATAL_ERROR "the grid gives no default NaN to change")
  endif()
  if(nan STREQUAL " 7ff8000000000000")
    set(other_nan " fff8000000000000")
  else()
    set(other_nan " 7ff8000000000000")
  endif()
  string(FIND "${text}" "${nan}" at)
  string(SUBSTRING "${text}" 0 ${at} before)
  math(EXPR after_at "${at} + 17")
  string(SUBSTRING "${text}" ${after_at} -1 after)
  file(WRITE ${WORK_DIR}/self-check-nan.txt "${before}${other_nan}${after}")
  compare(nan ${original} ${WORK_DIR}/self-check-nan.txt)
  if(NOT nan_rc EQUAL 0 OR NOT nan_output MATCHES " 0 differ; 1 NaN results differ")
    message(FATAL_ERROR "a NaN of the other sign was not let pass:\n${nan_output}")
  endif()
  message(STATUS "a flipped bit fails the comparison; a NaN of the other sign passes it")
else()
  message(FATAL_ERROR "MODE must be same_bits or self_check")
endif()
