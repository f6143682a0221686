# cmake -DPROGRAM=kavendil-eval -DHEAD=head -P check_closed_output.cmake
#
# A reader that goes away: kavendil-eval -T 1:1000000:1 | head -1. The
# range of exactly the row limit is accepted; the first line arrives; the
# evaluator ends with exit status 1 and says that the output was lost,
# instead of dying of SIGPIPE or reporting success.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(PROGRAM)
require(HEAD)
execute_process(
  COMMAND ${PROGRAM} -T 1:1000000:1
  COMMAND ${HEAD} -1
  RESULTS_VARIABLE results
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT results STREQUAL "1;0")
  fail("exit statuses '${results}', expected 1 for the evaluator and 0 for head")
endif()
if(NOT out MATCHES "^module: [^\n]+\n$")
  fail("head read '${out}', not the first line")
endif()
if(NOT err MATCHES "kavendil-eval: cannot write the output\n$")
  fail("stderr does not end with the lost output: ${err}")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
