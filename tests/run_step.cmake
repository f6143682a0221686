# The tests' check scripts include this file; the helpers live with the
# build's own scripts, which need them without tests/.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/RunStep.cmake)

# left_to_release_checks(WHAT): ends the calling script, saying so, in a
# run of tools/run-all-tests.sh that holds the release checks
# (KAVENDIL_RELEASE_CHECKS_IN_RUN=1): they build every file of the release
# twice and compare the bytes, and check its .debs. A macro, so that its
# return() ends the script.
macro(left_to_release_checks what)
  if("$ENV{KAVENDIL_RELEASE_CHECKS_IN_RUN}" STREQUAL "1")
    message("SKIPPED: the release checks of this run ${what}")
    return()
  endif()
endmacro()
