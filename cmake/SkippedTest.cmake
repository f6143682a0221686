# kavendil_skipped_test(NAME WHY): a test that cannot run here. It prints
# SKIPPED and why, which CTest counts as skipped. A WHY that says what to
# install ("apt-get install ...") names a missing toolchain: configured
# under CI=true such a test fails instead, since CI must run everything.
# Any other WHY (a test for another platform) skips in CI too.
function(kavendil_skipped_test name why)
  if("$ENV{CI}" STREQUAL "true" AND why MATCHES "apt-get install")
    message(STATUS "${name}: fails, ${why} (CI=true)")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "MISSING ${name}: ${why}; CI=true runs every test")
    set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "MISSING")
  else()
    message(STATUS "${name}: skipped, ${why}")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED ${name}: ${why}")
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED")
  endif()
endfunction()
