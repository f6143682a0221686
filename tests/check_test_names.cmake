# cmake -DCTEST=ctest -DBUILD_DIR=dir -DLIMIT=100 -P check_test_names.cmake
#
# Fails when any test registered in BUILD_DIR has a name longer than LIMIT
# characters, naming each one. GoogleTest cases are listed as ctest finds
# them, so a parameterised case without a readable name shows up here too.
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)
require(CTEST BUILD_DIR LIMIT)
run("ctest --show-only" ${CTEST} --test-dir ${BUILD_DIR} --show-only=json-v1)
set(listing "${output}")
string(JSON count LENGTH "${listing}" tests)
set(too_long 0)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${listing}" tests ${i} name)
    string(LENGTH "${name}" length)
    if(length GREATER LIMIT)
      message(STATUS "${length} characters: ${name}")
      math(EXPR too_long "${too_long} + 1")
    endif()
  endforeach()
endif()
if(too_long GREATER 0)
  message(FATAL_ERROR "${too_long} of ${count} test names are longer than ${LIMIT} characters")
endif()
message(STATUS "all ${count} test names fit in ${LIMIT} characters")
