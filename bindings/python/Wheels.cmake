# The target `python-wheel`: the package's wheel under the build tree, in
# ${KAVENDIL_WHEEL_DIR}.
#   Linux: `pip wheel` of this clone through scikit-build-core, in a venv of
#   KAVENDIL_WHEEL_PYTHON (WheelPython.cmake) that holds the backend, tagged
#   for the glibc it binds.
#   Windows: the pure-Python package with kavendil.dll beside it, zipped by
#   build_wheel.py with the host's python3 (this build is a cross build).
set(KAVENDIL_WHEEL_DIR ${PROJECT_BINARY_DIR}/python-wheel)
set(build_wheel ${CMAKE_CURRENT_SOURCE_DIR}/build_wheel.py)

if(WIN32)
  find_program(KAVENDIL_HOST_PYTHON NAMES python3 NO_CMAKE_FIND_ROOT_PATH)
  if(NOT KAVENDIL_HOST_PYTHON)
    message(STATUS "No host python3: no Windows wheel")
    return()
  endif()
  kavendil_python_build_info(${PROJECT_BINARY_DIR}/wheel/_build.py . .)
  set(cases_arg)
  if(cases)
    set(cases_arg --cases ${cases})
  endif()
  add_custom_target(
    python-wheel ALL
    COMMAND ${KAVENDIL_HOST_PYTHON} -B ${build_wheel} pure --source ${PROJECT_SOURCE_DIR} --work ${KAVENDIL_WHEEL_DIR}
            --module $<TARGET_FILE:kavendil> --build-info ${PROJECT_BINARY_DIR}/wheel/_build.py --tag py3-none-win_amd64
            ${cases_arg} --package-files ${sources}
    DEPENDS kavendil ${build_wheel} ${sources}
    COMMENT "Zipping the win_amd64 wheel"
    VERBATIM)
  return()
endif()

if(CMAKE_CROSSCOMPILING)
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
include(${PROJECT_SOURCE_DIR}/cmake/GlibcFloor.cmake)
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
