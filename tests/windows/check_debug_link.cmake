# Checks that gdb finds kavendil.dll's debug information: the stripped DLL
# names kavendil.dll.debug in its .gnu_debuglink, gdb looks for that file
# beside the DLL and takes it only if its checksum matches; the line of an
# export is then known, with the source path relative to the source tree
# and no build folder in the file.
#
#   cmake -DGDB=<gdb> -DIMAGE=<kavendil.dll> -DSOURCE_DIR=<source tree>
#         -DBINARY_DIR=<build tree> -P check_debug_link.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(GDB IMAGE SOURCE_DIR BINARY_DIR)

run("gdb" ${GDB} -nx -batch -ex "info line XT48IF_PUGVISC" ${IMAGE})
if(NOT output MATCHES "Line [0-9]+ of \"\\./interface/interface_routines\\.cpp\"")
  message(FATAL_ERROR "gdb finds no line for XT48IF_PUGVISC in ${IMAGE} and its debug file:\n${output}")
endif()

foreach(dir ${SOURCE_DIR} ${BINARY_DIR})
  file(STRINGS ${IMAGE}.debug paths REGEX "${dir}")
  if(paths)
    message(FATAL_ERROR "${IMAGE}.debug names the build machine's folder ${dir}")
  endif()
endforeach()
message(STATUS "${output}")
