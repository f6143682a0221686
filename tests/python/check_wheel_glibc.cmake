# cmake -DWHEEL_DIR=DIR -DWORK=DIR -DREADELF=readelf -P check_wheel_glibc.cmake
#
# Every ELF file in the one kavendil wheel under WHEEL_DIR binds no glibc
# symbol version above the floor of everything shipped
# (cmake/GlibcFloor.cmake), read by the reader the module's own symbol test
# uses. The wheel is unpacked into WORK.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/GlibcFloor.cmake)
require(WHEEL_DIR WORK READELF)

file(GLOB_RECURSE wheels "${WHEEL_DIR}/kavendil-*.whl")
list(LENGTH wheels count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one wheel under ${WHEEL_DIR}, found [${wheels}]")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${wheels}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${wheels}")
endif()

# ELF files by their magic, whatever they are named.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${WORK}/*")
set(elf_files "")
foreach(file IN LISTS files)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND elf_files "${file}")
  endif()
endforeach()
if(NOT elf_files)
  fail("${wheels} holds no ELF file")
endif()
foreach(file IN LISTS elf_files)
  kavendil_glibc_needed(needed "${READELF}" "${file}")
  file(RELATIVE_PATH name "${WORK}" "${file}")
  message(STATUS "${name}: glibc ${needed} at most")
  if(needed VERSION_GREATER KAVENDIL_GLIBC_FLOOR)
    fail("${name} needs GLIBC_${needed}, above GLIBC_${KAVENDIL_GLIBC_FLOOR}")
  endif()
endforeach()
stop_if_failed("${wheels}")
