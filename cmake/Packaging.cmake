# Binary packages of the install tree. Run `cpack` in the build folder.
#   Linux:   kavendil-<version>-linux-<cpu>.tar.gz, kavendil_<version>_<arch>.deb
#            and, for the debug information, kavendil-<version>-linux-<cpu>-debug.tar.gz
#            and kavendil-dbgsym_<version>_<arch>.deb
#   Windows: kavendil-<version>-windows-x64.zip
# Each holds kavendil.so/.dll, kavendil-eval, the header, the CMake and
# pkg-config files, the bindings, the docs and the LICENSE. The archives are
# written reproducibly (SourceDateEpoch.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake)
set(CPACK_PACKAGE_NAME kavendil)
set(CPACK_PACKAGE_VENDOR kavendil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The maintainer of the packages. The default is a placeholder in the
# reserved .invalid domain, which reaches no one: a distributor sets their own.
set(KAVENDIL_PACKAGE_CONTACT "The kavendil developers <kavendil@kavendil.invalid>"
    CACHE STRING "Maintainer named in the packages (Name <address>)")
set(CPACK_PACKAGE_CONTACT "${KAVENDIL_PACKAGE_CONTACT}")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
else()
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
# Everything under one top folder named like the package.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/" "/\\\\.cache/")

set(CPACK_COMPONENT_KAVENDIL_DISPLAY_NAME "kavendil")
set(CPACK_COMPONENT_KAVENDIL_DESCRIPTION
    "The kavendil module, its evaluator kavendil-eval, header, CMake and pkg-config files, bindings and docs")
set(CPACK_COMPONENT_DEBUG_DISPLAY_NAME "kavendil debug information")
set(CPACK_COMPONENT_DEBUG_DESCRIPTION "Debug information of the kavendil module, found by gdb by build-id")

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # One archive per component: the main one keeps its name, the debug
  # information gets its own.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackOptions.cmake)
  set(CPACK_ARCHIVE_KAVENDIL_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
  set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-debug)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingDebian.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
include(CPack)
