# kavendil_skipped_test(NAME WHY): the test NAME whose tool is missing. It
# prints SKIPPED and why (what to install), which CTest counts as skipped;
# configured under CI=true it fails instead, since CI must run everything.
function(kavendil_skipped_test name why)
  if("$ENV{CI}" STREQUAL "true")
    message(STATUS "${name}: fails, ${why} (CI=true)")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "MISSING ${name}: ${why}; CI=true runs every test")
    set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "MISSING")
  else()
    message(STATUS "${name}: skipped, ${why}")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED ${name}: ${why}")
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED")
  endif()
endfunction()
