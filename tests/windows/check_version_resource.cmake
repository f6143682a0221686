# Checks the version resource of a Windows image, as windres decompiles it
# from the image, against the project's version.
#
#   cmake -DWINDRES=<windres> -DIMAGE=<kavendil.dll or kavendil-eval.exe>
#         -DVERSION=<major.minor.patch> -DDESCRIPTION=<file description>
#         -P check_version_resource.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(WINDRES IMAGE VERSION DESCRIPTION)
run("windres reading the resources of ${IMAGE}" ${WINDRES} --input ${IMAGE} --input-format coff --output-format rc)
set(rc "${output}")

string(REPLACE "." ", " numeric "${VERSION}")
get_filename_component(file_name ${IMAGE} NAME)
if(file_name MATCHES "\\.dll$")
  set(file_type 0x2) # VFT_DLL
else()
  set(file_type 0x1) # VFT_APP
endif()
# The fixed part (the numbers Windows compares) and the strings people read.
set(expected
    "FILEVERSION ${numeric}, 0"
    "PRODUCTVERSION ${numeric}, 0"
    "FILETYPE ${file_type}"
    "VALUE \"FileVersion\", \"${VERSION}\""
    "VALUE \"ProductVersion\", \"${VERSION}\""
    "VALUE \"ProductName\", \"kavendil\""
    "VALUE \"FileDescription\", \"${DESCRIPTION}\""
    "VALUE \"OriginalFilename\", \"${file_name}\""
    "VALUE \"Translation\", 0x409, 1200")
foreach(line IN LISTS expected)
  string(FIND "${rc}" "${line}" at)
  if(at LESS 0)
    fail("no ${line}")
  endif()
endforeach()
if(NOT rc MATCHES "VALUE \"LegalCopyright\", \"Copyright [^\"]*[0-9][0-9][0-9][0-9] [^\"]+\"")
  fail("no LegalCopyright with a year and a holder")
endif()

if(failures)
  message(FATAL_ERROR "${IMAGE}: version resource\n${failures}\nwindres reads:\n${rc}")
endif()
message(STATUS "${IMAGE}: version resource of ${VERSION}\n${rc}")
