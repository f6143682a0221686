# Runs one example and passes when it exits 0 and its output matches EXPECT.
# Run by CTest as: cmake -DEXPECT=<regex> -P run_example.cmake -- <command...>
# (CTest's PASS_REGULAR_EXPRESSION alone would ignore the exit status.) The
# arguments may not hold a semicolon: CMake would split them there.
set(command)
set(after_dashes FALSE)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(after_dashes AND DEFINED CMAKE_ARGV${i})
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()
execute_process(
  COMMAND ${command}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
message("${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example exited with ${status}")
endif()
if(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "the example's output lacks: ${EXPECT}")
endif()
