# Runs Debian's Python with the arguments ARGS (a list: CMake 3.25 would take
# options after "--" for its own), or prints SKIPPED (which CTest reads as a
# skip) when that interpreter is absent.
#   cmake -DPYTHON=/usr/bin/python3 "-DARGS=arg;arg..." -P run_python.cmake
if(NOT EXISTS "${PYTHON}")
  message("SKIPPED: ${PYTHON} is absent (apt-get install python3)")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
run("${PYTHON} ${ARGS}" ${PYTHON} ${ARGS})
message("${output}")
