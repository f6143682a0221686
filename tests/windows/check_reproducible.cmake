# Builds the Windows release twice, from two copies of the source in two
# folders of different names, and checks that the images, the import
# library, the debug file and both ZIPs are the same bytes.
#
# The first build finds the packages' time as a developer's does (from git,
# in a checkout); the second, from a copy without git as from a release
# tarball, is given the time the first chose as SOURCE_DATE_EPOCH.
#
#   cmake -DSOURCE_DIR=<source> -DWORK_DIR=<scratch> -DTOOLCHAIN_FILE=<file>
#         -DGENERATOR=<generator> -DCPACK=<cpack> -P check_reproducible.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(SOURCE_DIR WORK_DIR TOOLCHAIN_FILE GENERATOR CPACK)

file(REMOVE_RECURSE ${WORK_DIR})
set(copy ${WORK_DIR}/another/source-copy)
file(MAKE_DIRECTORY ${copy})
file(GLOB entries LIST_DIRECTORIES true ${SOURCE_DIR}/* ${SOURCE_DIR}/.*)
foreach(entry IN LISTS entries)
  get_filename_component(name ${entry} NAME)
  # Not the git data, nor build folders and virtual environments.
  if(NOT name MATCHES "^(\\.|\\.\\.|\\.git|build.*|_skbuild|dist|\\.?venv|\\.cache)$")
    file(COPY ${entry} DESTINATION ${copy})
  endif()
endforeach()

function(release_build source build)
  run("configuring ${build}" ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
      -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
  run("building ${build}" ${CMAKE_COMMAND} --build ${build} --parallel 4)
  run("packing ${build}" ${CMAKE_COMMAND} -E chdir ${build} ${CPACK} -G ZIP -B ${build}/packages --config ${build}/CPackConfig.cmake)
endfunction()

set(first ${WORK_DIR}/first)
set(second ${WORK_DIR}/another/second-build-folder)
release_build(${SOURCE_DIR} ${first})
# kavendil_packages_time(OUT BUILD): the time BUILD's packages carry.
function(kavendil_packages_time out build)
  include(${build}/CPackConfig.cmake)
  set(${out} ${CPACK_KAVENDIL_SOURCE_DATE_EPOCH} PARENT_SCOPE)
endfunction()
kavendil_packages_time(epoch ${first})
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
release_build(${copy} ${second})

file(GLOB zips RELATIVE ${first} ${first}/packages/*.zip)
list(LENGTH zips zip_count)
if(NOT zip_count EQUAL 2)
  message(FATAL_ERROR "the release build made ${zips}, not a ZIP and a debug ZIP")
endif()
set(compared bin/kavendil.dll bin/kavendil.dll.debug bin/kavendil-eval.exe kavendil.lib ${zips})
foreach(file IN LISTS compared)
  if(NOT EXISTS ${first}/${file} OR NOT EXISTS ${second}/${file})
    fail("${file} was not made")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first}/${file} ${second}/${file}
                  RESULT_VARIABLE differ)
  file(SHA256 ${first}/${file} hash)
  if(differ)
    file(SHA256 ${second}/${file} other)
    fail("${file} differs: ${hash} against ${other}")
  else()
    message(STATUS "${file}: the same bytes, sha256 ${hash}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "two builds of the same source differ:\n${failures}"
                      "(${first} against ${second})")
endif()
