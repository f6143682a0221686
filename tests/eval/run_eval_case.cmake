# cmake -DCASE=case-file.cmake [-DEMULATOR=wine] -P run_eval_case.cmake
#
# Runs kavendil-eval once and checks its exit, stdout and stderr. The case
# file sets:
#   eval_emulator   what runs the program (CMAKE_CROSSCOMPILING_EMULATOR),
#                   empty when it runs natively; -DEMULATOR overrides it
#   eval_program    the evaluator
#   eval_args       the arguments
#   expect_exit     the exit status expected
#   expect_error    TRUE: nothing on stdout and a single line on stderr
#                   FALSE: nothing but warnings on stderr, unless stderr_regex
#                   is set
#   stdout_regex    what stdout must match (CMake regex; optional)
#   stderr_regex    what stderr must match (optional)
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(CASE)
include("${CASE}")
if(DEFINED EMULATOR)
  set(eval_emulator ${EMULATOR})
endif()

execute_process(
  COMMAND ${eval_emulator} ${eval_program} ${eval_args}
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
# Text-mode output on Windows ends lines with CR LF.
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")

if(NOT exit_code STREQUAL "${expect_exit}")
  fail("exit '${exit_code}', expected ${expect_exit}")
endif()
if(expect_error)
  if(NOT out STREQUAL "")
    fail("stdout is not empty")
  endif()
  if(NOT err MATCHES "^[^\n]+\n$")
    fail("stderr is not one line")
  endif()
elseif(NOT DEFINED stderr_regex AND NOT err MATCHES "^(kavendil-eval: warning: [^\n]+\n)*$")
  fail("stderr holds more than warnings")
endif()
if(DEFINED stdout_regex AND NOT out MATCHES "${stdout_regex}")
  fail("stdout does not match: ${stdout_regex}")
endif()
if(DEFINED stderr_regex AND NOT err MATCHES "${stderr_regex}")
  fail("stderr does not match: ${stderr_regex}")
endif()

list(JOIN eval_args " " shown_args)
if(failures)
  message(FATAL_ERROR "kavendil-eval ${shown_args}\n${failures}"
                      "--- exit: ${exit_code}\n--- stdout:\n${out}--- stderr:\n${err}")
endif()
message(STATUS "kavendil-eval ${shown_args}: as expected")
