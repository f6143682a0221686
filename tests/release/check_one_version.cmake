# cmake -DVERSION=x.y.z -DVERSION_HEADER=kavendil_version.h -DPC_FILE=kavendil.pc
#       -DCONFIG_VERSION_FILE=kavendil-config-version.cmake -DMODULE=kavendil.so
#       -DCPACK_CONFIG=CPackConfig.cmake -DCHANGELOG=CHANGELOG.md
#       [-DEVALUATOR=kavendil-eval] [-DPYTHON_FILES=a.py;b.py] -P check_one_version.cmake
#
# Every place that states the release says project(VERSION): the header's
# macros, the CMake package's version file, pkg-config's Version, the
# module's package note, the packages, the CHANGELOG; and, where they state
# one, the evaluator's --version and the Python binding's __version__.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(VERSION VERSION_HEADER PC_FILE CONFIG_VERSION_FILE MODULE CPACK_CONFIG CHANGELOG)

macro(expect what got)
  if(NOT "${got}" STREQUAL "${VERSION}")
    fail("${what} says '${got}', expected '${VERSION}'")
  else()
    message(STATUS "${what}: ${got}")
  endif()
endmacro()

# kavendil_version.h
file(READ ${VERSION_HEADER} header)
set(parts "")
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "#define KAVENDIL_VERSION_${part} ([0-9]+)" unused "${header}")
  list(APPEND parts "${CMAKE_MATCH_1}")
endforeach()
list(JOIN parts "." header_version)
expect("KAVENDIL_VERSION_MAJOR.MINOR.PATCH" "${header_version}")
string(REGEX MATCH "#define KAVENDIL_VERSION_STRING \"([^\"]*)\"" unused "${header}")
expect("KAVENDIL_VERSION_STRING" "${CMAKE_MATCH_1}")

# kavendil-config-version.cmake, asked as find_package(kavendil VERSION) asks.
set(PACKAGE_FIND_VERSION ${VERSION})
string(REPLACE "." ";" find_parts "${VERSION}")
list(GET find_parts 0 PACKAGE_FIND_VERSION_MAJOR)
include(${CONFIG_VERSION_FILE})
expect("kavendil-config-version.cmake PACKAGE_VERSION" "${PACKAGE_VERSION}")
if(NOT PACKAGE_VERSION_EXACT)
  fail("kavendil-config-version.cmake does not match ${VERSION} exactly")
endif()

# kavendil.pc
file(STRINGS ${PC_FILE} pc_version REGEX "^Version:")
string(REGEX REPLACE "^Version: *" "" pc_version "${pc_version}")
expect("kavendil.pc Version" "${pc_version}")

# The module's FDO package note.
include(${CMAKE_CURRENT_LIST_DIR}/../symbols/read_package_note.cmake)
kavendil_read_package_note(${MODULE} note_json)
if(NOT note_json)
  fail("${MODULE} has no package note")
else()
  string(JSON note_version ERROR_VARIABLE json_error GET "${note_json}" version)
  expect("the module's package note" "${note_version}")
endif()

# The packages' version, and so their file names.
include(${CPACK_CONFIG})
expect("CPACK_PACKAGE_VERSION" "${CPACK_PACKAGE_VERSION}")
if(NOT CPACK_PACKAGE_FILE_NAME MATCHES "^kavendil-${VERSION}-")
  fail("package file name ${CPACK_PACKAGE_FILE_NAME} lacks ${VERSION}")
endif()

# CHANGELOG.md has a section for this version.
file(STRINGS ${CHANGELOG} changelog_heading REGEX "^## ${VERSION}( |$)")
if(NOT changelog_heading)
  fail("CHANGELOG.md has no '## ${VERSION}' section")
endif()

# The evaluator, where it has --version: its own version and the module's.
if(EVALUATOR)
  execute_process(COMMAND ${EMULATOR} ${EVALUATOR} --version OUTPUT_VARIABLE eval_out ERROR_VARIABLE eval_err
                  RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    string(REGEX MATCHALL "[0-9]+\\.[0-9]+\\.[0-9]+" eval_versions "${eval_out}")
    list(REMOVE_DUPLICATES eval_versions)
    if(NOT eval_versions STREQUAL VERSION)
      fail("kavendil-eval --version prints [${eval_versions}]:\n${eval_out}")
    elseif(eval_out MATCHES "module version:" AND NOT eval_out MATCHES "module version: ${VERSION}\n")
      fail("kavendil-eval --version does not read the module's note:\n${eval_out}")
    else()
      message(STATUS "kavendil-eval --version: ${VERSION}")
    endif()
  else()
    message(STATUS "kavendil-eval has no --version yet: not checked")
  endif()
endif()

# The Python package's version, where a file states it literally (the
# generated _build.py that __version__ is read from).
foreach(python_file IN LISTS PYTHON_FILES)
  if(NOT EXISTS "${python_file}")
    continue()
  endif()
  file(STRINGS "${python_file}" python_version REGEX "^(__version__|VERSION) *= *[\"'][^\"']*[\"']")
  if(python_version)
    string(REGEX REPLACE "^[A-Z_a-z]+ *= *[\"']([^\"']*)[\"'].*$" "\\1" python_version "${python_version}")
    expect("${python_file}" "${python_version}")
  else()
    message(STATUS "${python_file}: no literal __version__ or VERSION: not checked")
  endif()
endforeach()

stop_if_failed("one version ${VERSION}")
