# Runs one example and passes when it exits 0 and its output matches EXPECT.
# Run by CTest as: cmake -DEXPECT=<regex> "-DCOMMAND=<program;arg;...>" -P run_example.cmake
# (CTest's PASS_REGULAR_EXPRESSION alone would ignore the exit status.) The
# command comes as a list, not after "--": CMake 3.25 takes options such as
# -L there for its own. The arguments may not hold a semicolon.
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(EXPECT COMMAND)
run("the example" ${COMMAND})
message("${output}")
if(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "the example's output lacks: ${EXPECT}")
endif()
