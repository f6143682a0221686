# KAVENDIL_WHEEL_INTERPRETERS: every CPython from 3.8 on that this machine
# has and that makes virtual environments, one per version, the wheel's
# tests install into: the interpreter that builds the wheel, Debian's
# /usr/bin/python3, python3.7 to python3.13 on PATH and pyenv's versions.
# Set it to a list of interpreters to choose them instead. An interpreter
# found without venv and ensurepip gets a skipped test saying so.
# KAVENDIL_TOO_OLD_INTERPRETERS: the CPython 3.7s found the same way, on
# which pip must refuse the wheel.
#
# kavendil_interpreter_version(OUT PYTHON): X.Y.Z of PYTHON.
function(kavendil_interpreter_version out python)
  execute_process(
    COMMAND ${python} -c "import sys; print('%d.%d.%d' % sys.version_info[:3])"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE version
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT rc EQUAL 0)
    set(version "")
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED KAVENDIL_WHEEL_INTERPRETERS)
  set(candidates ${KAVENDIL_WHEEL_PYTHON} /usr/bin/python3)
  foreach(minor RANGE 7 13)
    find_program(path_python python3.${minor} NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
    if(path_python)
      list(APPEND candidates ${path_python})
    endif()
    unset(path_python)
  endforeach()
  foreach(root "$ENV{PYENV_ROOT}" "$ENV{HOME}/.pyenv")
    if(root AND IS_DIRECTORY "${root}/versions")
      file(GLOB pyenv_pythons "${root}/versions/3.*/bin/python3")
      list(SORT pyenv_pythons COMPARE NATURAL)
      list(APPEND candidates ${pyenv_pythons})
    endif()
  endforeach()
  set(KAVENDIL_WHEEL_INTERPRETERS "")
  set(KAVENDIL_TOO_OLD_INTERPRETERS "")
  set(seen_versions "")
  foreach(candidate IN LISTS candidates)
    if(NOT EXISTS "${candidate}")
      continue()
    endif()
    kavendil_interpreter_version(version ${candidate})
    if(version STREQUAL "" OR version VERSION_LESS 3.7 OR version IN_LIST seen_versions)
      continue()
    endif()
    list(APPEND seen_versions ${version})
    execute_process(
      COMMAND ${candidate} -c "import venv, ensurepip"
      RESULT_VARIABLE rc
      OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0 AND version VERSION_LESS 3.8)
      list(APPEND KAVENDIL_TOO_OLD_INTERPRETERS ${candidate})
    elseif(rc EQUAL 0)
      list(APPEND KAVENDIL_WHEEL_INTERPRETERS ${candidate})
    elseif(version VERSION_GREATER_EQUAL 3.8)
      kavendil_skipped_test(python.cpython_${version}
                            "${candidate} makes no virtual environments (apt-get install python3-venv)")
    endif()
  endforeach()
endif()
list(JOIN KAVENDIL_WHEEL_INTERPRETERS ", " listed)
message(STATUS "The wheel's tests run on: ${listed}")
