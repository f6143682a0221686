# The targets `python-wheel`: the package's wheel under the build tree, in
# ${KAVENDIL_WHEEL_DIR}/dist (cross-built: in ${KAVENDIL_WHEEL_DIR}), and
# `python-sdist`: its source distribution, in ${KAVENDIL_WHEEL_DIR}/sdist.
#   Linux: `pip wheel` of this clone through scikit-build-core, in a venv of
#   KAVENDIL_WHEEL_PYTHON (WheelPython.cmake) that holds the backend, tagged
#   py3-none-manylinux for the glibc it binds: one wheel for every CPython.
#   Linux, cross-built (aarch64): the pure-Python package with the module
#   and the host library beside it, zipped by build_wheel.py with the
#   host's python3 and tagged the same way; no compiled loop (there are no
#   target Python headers here), so the ctypes path on every CPython.
#   Windows: the same, with kavendil.dll and kavendil_host.dll.
set(KAVENDIL_WHEEL_DIR ${PROJECT_BINARY_DIR}/python-wheel)
set(build_wheel ${CMAKE_CURRENT_SOURCE_DIR}/build_wheel.py)

include(${PROJECT_SOURCE_DIR}/cmake/GlibcFloor.cmake)
if(WIN32 OR CMAKE_CROSSCOMPILING)
  if(WIN32)
    set(wheel_platform win_amd64)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    string(REPLACE "." "_" floor ${KAVENDIL_GLIBC_FLOOR})
    set(wheel_platform manylinux_${floor}_aarch64)
    if(KAVENDIL_GLIBC_FLOOR VERSION_EQUAL 2.17)
      string(APPEND wheel_platform .manylinux2014_aarch64)
    endif()
  else()
    message(STATUS "Cross build for ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}: no wheel")
    return()
  endif()
  find_program(KAVENDIL_HOST_PYTHON NAMES python3 NO_CMAKE_FIND_ROOT_PATH)
  if(NOT KAVENDIL_HOST_PYTHON)
    message(STATUS "No host python3: no ${wheel_platform} wheel")
    return()
  endif()
  kavendil_python_build_info(${PROJECT_BINARY_DIR}/wheel/_build.py . .)
  set(cases_arg)
  if(cases)
    set(cases_arg --cases ${cases})
  endif()
  set(libraries kavendil)
  if(TARGET kavendil_host_shared)
    list(APPEND libraries kavendil_host_shared)
  endif()
  set(library_files)
  foreach(library IN LISTS libraries)
    list(APPEND library_files $<TARGET_FILE:${library}>)
  endforeach()
  add_custom_target(
    python-wheel ALL
    COMMAND ${KAVENDIL_HOST_PYTHON} -B ${build_wheel} pure --source ${PROJECT_SOURCE_DIR} --work ${KAVENDIL_WHEEL_DIR}
            --module ${library_files} --build-info ${PROJECT_BINARY_DIR}/wheel/_build.py --tag py3-none-${wheel_platform}
            ${cases_arg} --package-files ${sources}
    DEPENDS ${libraries} ${build_wheel} ${sources}
    COMMENT "Zipping the ${wheel_platform} wheel"
    VERBATIM)
  return()
endif()
include(${CMAKE_CURRENT_SOURCE_DIR}/WheelPython.cmake)
if(NOT KAVENDIL_WHEEL_PYTHON)
  message(STATUS "No python3 that makes virtual environments: the target python-wheel only says so"
                 " (apt-get install python3-venv)")
  add_custom_target(
    python-wheel
    COMMAND ${CMAKE_COMMAND} -E echo "python-wheel: needs a python3 with venv and ensurepip (apt-get install python3-venv)"
    COMMAND ${CMAKE_COMMAND} -E false)
  return()
endif()
# The backend comes from PyPI into the build tree's own venv, where `python`
# runs build_wheel.py.
add_custom_target(
  python-wheel
  COMMAND
    ${KAVENDIL_WHEEL_PYTHON} -B ${PROJECT_SOURCE_DIR}/tools/python_venv.py --venv
    ${PROJECT_BINARY_DIR}/python-venv/build-backend --requirement scikit-build-core>=0.10 -- python -B
    ${build_wheel} linux --source ${PROJECT_SOURCE_DIR} --work ${KAVENDIL_WHEEL_DIR} --glibc-floor
    ${KAVENDIL_GLIBC_FLOOR}
  COMMENT "Building the kavendil wheel in a venv of ${KAVENDIL_WHEEL_PYTHON}"
  USES_TERMINAL VERBATIM)
add_custom_target(
  python-sdist
  COMMAND
    ${KAVENDIL_WHEEL_PYTHON} -B ${PROJECT_SOURCE_DIR}/tools/python_venv.py --venv
    ${PROJECT_BINARY_DIR}/python-venv/build-backend --requirement scikit-build-core>=0.10 -- python -B
    ${build_wheel} sdist --source ${PROJECT_SOURCE_DIR} --work ${KAVENDIL_WHEEL_DIR}
  COMMENT "Making the kavendil sdist in a venv of ${KAVENDIL_WHEEL_PYTHON}"
  USES_TERMINAL VERBATIM)
