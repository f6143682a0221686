# cmake -DMODULE=kavendil.so -DOBJDUMP=objdump -P check_no_fused_multiply_add.cmake
#
# Fails when the module's code holds a fused multiply-add instruction (x86
# vfmadd/vfmsub/vfnmadd/vfnmsub, Arm fmadd/fmsub/fnmadd/fnmsub): every
# result is defined by separately rounded products and sums, whatever flags
# the host's build adds.
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND ${OBJDUMP} -d --no-show-raw-insn ${MODULE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d ${MODULE} failed (${status}): ${errors}")
endif()
string(REGEX MATCHALL "[ \t](v?fn?m(add|sub)[a-z0-9]*)[ \t]" fused "${listing}")
if(fused)
  list(REMOVE_DUPLICATES fused)
  message(FATAL_ERROR "the module contains fused multiply-adds:${fused}")
endif()
string(REGEX MATCHALL "\n *[0-9a-f]+:" instructions "${listing}")
list(LENGTH instructions count)
if(count EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} listed no instructions in ${MODULE}")
endif()
message(STATUS "${count} instructions, no fused multiply-add")
