# The whole product from a copy of the source tree without tests/: the
# module, the evaluator and the Python package build, install and pack (TGZ)
# with BUILD_TESTING off, using nothing under tests/.
#   cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch> -DGENERATOR=<g>
#         -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> -DCPACK=<cpack> -P check_product_without_tests.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/copy_without_tests.cmake)
require(SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER CPACK)
file(REMOVE_RECURSE ${WORK_DIR})
copy_without_tests(${SOURCE_DIR} ${WORK_DIR}/source)
set(build ${WORK_DIR}/build)
run("configure" ${CMAKE_COMMAND} -G ${GENERATOR} -S ${WORK_DIR}/source -B ${build} -DCMAKE_C_COMPILER=${C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
run("build" ${CMAKE_COMMAND} --build ${build} --parallel 4)
run("install" ${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/prefix)
foreach(file IN ITEMS include/kavendil.h bin/kavendil-eval)
  if(NOT EXISTS ${WORK_DIR}/prefix/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
run("pack" ${CMAKE_COMMAND} -E chdir ${build} ${CPACK} -G TGZ)
file(GLOB archives ${build}/*.tar.gz)
if(NOT archives)
  message(FATAL_ERROR "cpack -G TGZ made no archive")
endif()
