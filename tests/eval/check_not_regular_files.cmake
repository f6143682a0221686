# cmake -DPROGRAM=kavendil-eval -DFOLDER=dir -DMKFIFO=mkfifo -P check_not_regular_files.cmake
#
# A FIFO, a device and a folder given as --module or as --check's FILE are
# refused with exit status 2 before anything reads them: the FIFO has no
# writer, so a read would wait for ever (the timeout says so).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(PROGRAM)
require(FOLDER)
require(MKFIFO)
set(fifo ${FOLDER}/not-a-module.fifo)
file(REMOVE ${fifo})
execute_process(COMMAND ${MKFIFO} ${fifo} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a FIFO with ${MKFIFO}")
endif()
# path | what the message says
set(files "${fifo}|a FIFO" "/dev/null|a device" "${FOLDER}|a directory")
foreach(entry IN LISTS files)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 path)
  list(GET parts 1 kind)
  foreach(option --module --check)
    execute_process(
      COMMAND ${PROGRAM} ${option} ${path}
      RESULT_VARIABLE code
      OUTPUT_VARIABLE out
      ERROR_VARIABLE err
      TIMEOUT 20)
    if(NOT code STREQUAL "2" OR NOT out STREQUAL "" OR NOT err MATCHES "^kavendil-eval: [^\n]*${path}: not a regular file \\(${kind}\\)\n$")
      fail("${option} ${path}: exit '${code}', stdout '${out}', stderr '${err}'")
    endif()
  endforeach()
endforeach()
file(REMOVE ${fifo})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "FIFO, device and folder refused")
