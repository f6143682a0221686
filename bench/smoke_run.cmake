# A benchmark in a tiny run, for the quick loop: it passes when the program
# completes and prints its table (EXPECT, a regex). Timings and targets are
# not judged here: a shared machine would make them noise, and a benchmark
# that reports a missed target (exit status 1 with MISSED in its table) has
# still completed. Run by CTest as
#   cmake -DEXPECT=<regex> "-DCOMMAND=<program;arg;...>" [-DNEEDS=<path>] -P smoke_run.cmake
# NEEDS names a file that another build makes (the wasm preset's page): when
# it is missing, the run is skipped, saying which build to make first.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/RunStep.cmake)
require(EXPECT COMMAND)
if(DEFINED NEEDS AND NOT EXISTS "${NEEDS}")
  message("SKIPPED: ${NEEDS} is missing (cmake --workflow --preset wasm makes it)")
  return()
endif()
execute_process(
  COMMAND ${COMMAND}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
message("${out}")
if(NOT status EQUAL 0 AND NOT (status EQUAL 1 AND out MATCHES "MISSED"))
  message(FATAL_ERROR "the benchmark failed (${status})")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the benchmark's output lacks its table: ${EXPECT}")
endif()
