# KAVENDIL_WHEEL_PYTHON: the interpreter that builds the wheel, the first of
# python3 on PATH and Debian's /usr/bin/python3 that can make virtual
# environments with pip (Debian: python3-venv); the build backend,
# scikit-build-core, is installed from PyPI into a venv of the build tree
# (tools/python_venv.py), never into that interpreter.
# KAVENDIL_NUMPY_PYTHON: the first of those that also has numpy (the
# with-numpy virtual environment sees its site-packages).
function(kavendil_python_with modules result)
  find_program(path_python3 NAMES python3 NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
  foreach(candidate ${path_python3} /usr/bin/python3)
    if(EXISTS ${candidate})
      execute_process(
        COMMAND ${candidate} -c "import ${modules}"
        RESULT_VARIABLE status
        OUTPUT_QUIET ERROR_QUIET)
      if(status EQUAL 0)
        set(${result} ${candidate} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

# Looked for again while not found, so that installing one is noticed.
if(NOT KAVENDIL_WHEEL_PYTHON)
  kavendil_python_with("venv, ensurepip" found)
  set(KAVENDIL_WHEEL_PYTHON "${found}" CACHE FILEPATH "The interpreter that builds the kavendil wheel" FORCE)
endif()
if(NOT KAVENDIL_NUMPY_PYTHON)
  kavendil_python_with("numpy, venv, ensurepip" found)
  set(KAVENDIL_NUMPY_PYTHON "${found}" CACHE FILEPATH "An interpreter with numpy for the wheel's tests" FORCE)
endif()
