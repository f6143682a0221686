# cmake -DPROGRAM=kavendil-eval -DORACLE=mass_basis_oracle [-DEMULATOR=wine...]
#       -P check_mass_basis.cmake
# kavendil-eval --csv --basis mass against the reference formulas: the
# molar mass, and cp, cv and H per kilogram, bit for bit; the viscosity as on
# the molar basis; the units in the header.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(PROGRAM ORACLE)
set(mass_header "T_K,M_g_per_mol,cp_kJ_per_kg_K,cv_kJ_per_kg_K,H_kJ_per_kg,mu_Pa_s")
# T z1 z2 count: air, the pure gases, a count below 2, a state far out.
set(states "300 0.79 0.21 2" "1000 1 0 2" "250.5 0 1 2" "77 0.5 0.5 1" "273.15 0.79 0.21 0"
           "5000 0.25 0.75 2")

# csv(OUT ARGS...): the header and the one row kavendil-eval --csv prints.
function(csv out)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} --csv ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE text ERROR_QUIET)
  string(REPLACE "\r\n" "\n" text "${text}")
  if(NOT status EQUAL 0 OR NOT text MATCHES "^([^\n]+)\n([^\n]+)\n$")
    message(FATAL_ERROR "kavendil-eval --csv ${ARGN}: exit ${status}\n${text}")
  endif()
  set(${out}_header "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

foreach(state IN LISTS states)
  separate_arguments(s UNIX_COMMAND "${state}")
  list(GET s 0 T)
  list(GET s 1 z1)
  list(GET s 2 z2)
  list(GET s 3 count)
  set(args -T ${T} -z ${z1},${z2} --count ${count})
  csv(mass ${args} --basis mass)
  csv(molar ${args})
  execute_process(COMMAND ${EMULATOR} ${ORACLE} ${s} RESULT_VARIABLE status OUTPUT_VARIABLE expected)
  string(STRIP "${expected}" expected)
  string(REGEX REPLACE "^.*," "" mu "${molar}")
  if(NOT status EQUAL 0 OR NOT mass STREQUAL "${expected},${mu}")
    fail("${state}: printed ${mass}, expected ${expected},${mu}")
  endif()
  if(NOT mass_header STREQUAL "${mass_header}")
    fail("${state}: header ${mass_header}")
  endif()
endforeach()
stop_if_failed("kavendil-eval --basis mass")
list(LENGTH states n)
message(STATUS "kavendil-eval --basis mass: ${n} states as the reference formulas give")
