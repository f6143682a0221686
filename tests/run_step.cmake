# The tests' check scripts include this file; the helpers live with the
# build's own scripts, which need them without tests/.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/RunStep.cmake)
