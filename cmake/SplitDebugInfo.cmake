# cmake -DMODULE=kavendil.so -DOBJCOPY=objcopy -DREADELF=readelf
#       -DBUILD_ID_DIR=<folder> -P SplitDebugInfo.cmake
#
# Run after the module's link: moves its debug information into
# MODULE.debug, strips the module (only its dynamic symbols stay) and links
# the two by a .gnu_debuglink, so that gdb finds the debug file beside the
# module. A copy lies under BUILD_ID_DIR/.build-id/xx/yyyy.debug, the layout
# gdb searches by build-id below its debug-file-directory (/usr/lib/debug);
# the debug package installs that folder.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/RunStep.cmake)
require(MODULE OBJCOPY READELF BUILD_ID_DIR)

cmake_path(GET MODULE FILENAME module_name)
cmake_path(GET MODULE PARENT_PATH module_dir)
set(debug_file ${MODULE}.debug)
run("keeping the debug information" ${OBJCOPY} --only-keep-debug ${MODULE} ${debug_file})
# The link records the debug file's name and checksum; run beside the module
# so that only the name is written.
run("stripping ${MODULE}" ${CMAKE_COMMAND} -E chdir ${module_dir} ${OBJCOPY} --strip-unneeded
    --add-gnu-debuglink=${module_name}.debug ${module_name})

run("reading the notes" ${READELF} -n ${MODULE})
if(NOT output MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${MODULE} has no build-id note")
endif()
file(REMOVE_RECURSE ${BUILD_ID_DIR}/.build-id)
file(MAKE_DIRECTORY ${BUILD_ID_DIR}/.build-id/${CMAKE_MATCH_1})
file(COPY_FILE ${debug_file} ${BUILD_ID_DIR}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
