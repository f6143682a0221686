# cmake -DMODULE=kavendil.so -DGDB=gdb -DBUILD_ID_DIR=<folder>
#       -DWORK_DIR=<scratch folder> -P check_gdb_finds_debug_info.cmake
#
# The shipped module is stripped; gdb must still find the source line of an
# export through the separate debug file, both ways it looks for one:
#   - by the .gnu_debuglink, MODULE.debug beside the module (the build tree);
#   - by build-id, below a debug-file-directory holding .build-id/xx/yyyy.debug
#     (the debug package's layout), for a lone copy of the module.
# And without either, it must find none: the line comes from the debug file.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(MODULE GDB BUILD_ID_DIR WORK_DIR)

set(export XT48IF_PUGVISC)
set(source_regex "Line [0-9]+ of \"[^\"]*interface_routines\\.cpp\"")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/lone" "${WORK_DIR}/empty-debug-dir")
file(COPY "${MODULE}" DESTINATION "${WORK_DIR}/lone")
cmake_path(GET MODULE FILENAME module_name)
set(lone "${WORK_DIR}/lone/${module_name}")

# Rows: case name; module; debug-file-directory; whether the line is found.
set(cases "debuglink|${MODULE}|${WORK_DIR}/empty-debug-dir|found"
          "build-id|${lone}|${BUILD_ID_DIR}|found" "neither|${lone}|${WORK_DIR}/empty-debug-dir|missing")
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 file)
  list(GET row 2 debug_dir)
  list(GET row 3 expected)
  execute_process(
    COMMAND "${GDB}" -nx -batch -iex "set debug-file-directory ${debug_dir}" -ex "info line ${export}" "${file}"
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out
    RESULT_VARIABLE rc)
  if(out MATCHES "${source_regex}")
    set(got found)
  else()
    set(got missing)
  endif()
  if(NOT got STREQUAL expected)
    fail("${name}: source line ${got}, expected ${expected}; gdb said:\n${out}")
  else()
    message(STATUS "${name}: source line of ${export} ${got}")
  endif()
endforeach()
stop_if_failed("gdb and the debug information")
