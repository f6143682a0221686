# The Debian packages, made by `cpack -G DEB` (and by a plain `cpack`):
#   kavendil_<version>_<arch>.deb         everything but the debug information,
#                                         below /usr, the module in the multiarch
#                                         library folder
#   kavendil-dbgsym_<version>_<arch>.deb  /usr/lib/debug/.build-id/xx/yyyy.debug
# <arch> is Debian's name of the target (amd64, arm64).
if(NOT KAVENDIL_DEBIAN_ARCHITECTURE)
  message(STATUS "kavendil: no Debian package for processor ${CMAKE_SYSTEM_PROCESSOR}")
  return()
endif()
list(APPEND CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KAVENDIL_DEBIAN_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_KAVENDIL_PACKAGE_NAME kavendil)
set(CPACK_DEBIAN_KAVENDIL_PACKAGE_SECTION science)
set(CPACK_DEBIAN_KAVENDIL_DESCRIPTION
    "The module kavendil.so with five C exports for the molar mass, heat
capacities, enthalpy and viscosity of a nitrogen-oxygen mixture; the
evaluator kavendil-eval; the C header, CMake package and pkg-config file;
the Fortran, Python and VBA bindings. The module needs glibc 2.17 or later.")
# The module needs libc6 (>= 2.17). The evaluator is built against this
# host's C and C++ runtimes: dpkg-shlibdeps states what it needs from the
# symbols it binds (on Debian 12: libc6 (>= 2.34), libstdc++6, libgcc-s1),
# so that the package does not install where the evaluator cannot start.
# Without dpkg-shlibdeps, or for another architecture than the build
# host's, CPackOptions.cmake reads the same floor from the programs' glibc
# symbol versions at packing time.
find_program(KAVENDIL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KAVENDIL_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_KAVENDIL_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_KAVENDIL_DEPENDS_FROM_ELF ON)
  set(CPACK_KAVENDIL_READELF ${CMAKE_READELF})
  set(CPACK_KAVENDIL_ELF_FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${KAVENDIL_MODULE_NAME}
                               ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/kavendil-eval${CMAKE_EXECUTABLE_SUFFIX})
endif()

set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME kavendil-dbgsym)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "kavendil (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEBUG_DESCRIPTION "The DWARF debug information of kavendil.so, below /usr/lib/debug/.build-id,
where gdb finds it by the module's build-id.")
