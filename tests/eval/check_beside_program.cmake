# cmake -DPROGRAM=kavendil-eval -DMODULE=kavendil.so -DCASES=cases.txt -DWORK_DIR=dir
#       [-DEMULATOR=wine...] -P check_beside_program.cmake
# The layout of the Windows ZIP: the evaluator, the module and
# verification-cases.txt in one folder, with other data in ../share/kavendil.
# `kavendil-eval --check` with no FILE must take the data beside itself.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(PROGRAM MODULE CASES WORK_DIR)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/bin ${WORK_DIR}/share/kavendil)
file(COPY ${PROGRAM} ${MODULE} DESTINATION ${WORK_DIR}/bin)
file(COPY_FILE ${CASES} ${WORK_DIR}/bin/verification-cases.txt)
file(WRITE ${WORK_DIR}/share/kavendil/verification-cases.txt "not the data beside the program\n")
get_filename_component(program_name ${PROGRAM} NAME)
run("kavendil-eval --check beside its data" ${EMULATOR} ${WORK_DIR}/bin/${program_name} --check)
if(NOT output MATCHES "verification data: [^\n]*bin[/\\]verification-cases\\.txt\r?\n"
   OR NOT output MATCHES "all [0-9]+ cases passed")
  message(FATAL_ERROR "kavendil-eval --check beside its data:\n${output}")
endif()
message(STATUS "kavendil-eval --check took the data beside itself")
