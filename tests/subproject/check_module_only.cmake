# Builds the module alone and checks that nothing else was built or looked
# for: no evaluator, no tests, no packages, no CLI11, Python or GoogleTest.
#   HOW=top-level: configures SOURCE_DIR itself with the tools and tests
#     off, builds it and installs it into a scratch prefix.
#   HOW=without_tests: the same from a copy of SOURCE_DIR without its
#     tests/ folder: the module needs no file there.
#   HOW=add_subdirectory or fetchcontent: configures the consumer project
#     beside this script, which takes SOURCE_DIR in that way, builds it and
#     runs its program.
#   cmake -DHOW=<how> -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch> -DGENERATOR=<g>
#         -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> -P check_module_only.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
if(HOW STREQUAL "without_tests")
  include(${CMAKE_CURRENT_LIST_DIR}/copy_without_tests.cmake)
  copy_without_tests(${SOURCE_DIR} ${WORK_DIR}/source)
  set(SOURCE_DIR ${WORK_DIR}/source)
  set(HOW top-level)
endif()
set(build ${WORK_DIR}/build)
# Any look for these fails the configure step.
set(not_looked_for)
foreach(package CLI11 Python3 Python GTest Git)
  list(APPEND not_looked_for -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
endforeach()
set(configure ${CMAKE_COMMAND} -G ${GENERATOR} -B ${build} -DCMAKE_C_COMPILER=${C_COMPILER}
              -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release ${not_looked_for})
if(HOW STREQUAL "top-level")
  set(kavendil_build ${build})
  run("configure" ${configure} -S ${SOURCE_DIR} -DKAVENDIL_BUILD_TOOLS=OFF -DKAVENDIL_BUILD_TESTS=OFF)
else()
  set(kavendil_build ${build}/kavendil)
  if(HOW STREQUAL "fetchcontent")
    set(kavendil_build ${build}/_deps/kavendil-build)
  endif()
  run("configure" ${configure} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -DHOW=${HOW}
      -DKAVENDIL_SOURCE_DIR=${SOURCE_DIR})
endif()
run("build" ${CMAKE_COMMAND} --build ${build} --parallel 4)

file(STRINGS ${build}/CMakeCache.txt found REGEX "^(CLI11|Python3?|GTest|GIT)_")
if(found)
  message(FATAL_ERROR "the module alone looked for: ${found}")
endif()
file(GLOB_RECURSE ctest_files ${kavendil_build}/CTestTestfile.cmake)
file(GLOB_RECURSE cpack_files ${build}/CPackConfig.cmake)
if(ctest_files OR cpack_files)
  message(FATAL_ERROR "the module alone set up tests or packages: ${ctest_files} ${cpack_files}")
endif()
file(GLOB built RELATIVE ${kavendil_build}/bin ${kavendil_build}/bin/*)
list(FILTER built EXCLUDE REGEX "\\.debug$") # the module's debug information
if(NOT built STREQUAL "kavendil.so")
  message(FATAL_ERROR "the module alone built ${built}, not kavendil.so alone")
endif()

if(HOW STREQUAL "top-level")
  run("install" ${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/prefix)
  file(GLOB_RECURSE installed RELATIVE ${WORK_DIR}/prefix ${WORK_DIR}/prefix/*)
  list(FILTER installed INCLUDE REGEX "(^|/)(kavendil\\.so|kavendil\\.h|kavendil-config\\.cmake|kavendil-eval)$")
  list(TRANSFORM installed REPLACE "^.*/" "")
  list(REMOVE_DUPLICATES installed) # the header is also among the docs
  list(SORT installed)
  if(NOT installed STREQUAL "kavendil-config.cmake;kavendil.h;kavendil.so")
    message(FATAL_ERROR "installed ${installed}, not the module, its header and CMake package alone")
  endif()
else()
  run("the consumer" ${build}/consumer)
  if(NOT output MATCHES "air: M = 28\\.850060 g/mol")
    message(FATAL_ERROR "the consumer printed:\n${output}")
  endif()
endif()
