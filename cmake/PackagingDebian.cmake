# The Debian packages, made by `cpack -G DEB` (and by a plain `cpack`):
#   kavendil_<version>_<arch>.deb         everything but the debug information,
#                                         below /usr, the module in the multiarch
#                                         library folder
#   kavendil-dbgsym_<version>_<arch>.deb  /usr/lib/debug/.build-id/xx/yyyy.debug
# <arch> is Debian's name of the target (amd64, arm64). The packages are
# made from a build configured for the prefix they install into,
# -DCMAKE_INSTALL_PREFIX=/usr, so that the module lies in the multiarch
# folder there as in every Debian library package; other builds make the
# archives only.
if(NOT KAVENDIL_DEBIAN_ARCHITECTURE)
  message(STATUS "kavendil: no Debian package for processor ${CMAKE_SYSTEM_PROCESSOR}")
  return()
endif()
if(NOT CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
  message(STATUS "kavendil: no .deb from this build (configure with -DCMAKE_INSTALL_PREFIX=/usr for one)")
  # An explicit `cpack -G DEB` stops, naming the configure line.
  set(CPACK_KAVENDIL_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_KAVENDIL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebNeedsUsrPrefix.cmake)
  return()
endif()
# kavendil_debian_changelog(OUT): the package's changelog.gz, the one entry
# of this version in Debian's changelog format (a native package: the
# version has no Debian revision), dated at KAVENDIL_SOURCE_DATE_EPOCH and
# compressed with gzip -9n so that it is the same bytes every time. The
# changes themselves are in CHANGELOG.md beside it.
function(kavendil_debian_changelog out)
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${KAVENDIL_SOURCE_DATE_EPOCH})
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
  set(text "${PROJECT_NAME} (${PROJECT_VERSION}) unstable; urgency=medium\n\n")
  string(APPEND text "  * Release ${PROJECT_VERSION}; CHANGELOG.md in this folder lists its changes.\n\n")
  string(APPEND text " -- ${KAVENDIL_PACKAGE_CONTACT}  ${date}\n")
  file(WRITE ${out}.txt "${text}")
  find_program(KAVENDIL_GZIP gzip REQUIRED)
  execute_process(COMMAND ${KAVENDIL_GZIP} -9nc ${out}.txt OUTPUT_FILE ${out} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${out}.txt failed")
  endif()
endfunction()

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
evaluator kavendil-eval with its manual page and bash completion; the C
header, CMake package and pkg-config file; the bindings for Fortran,
Python (importable by the system's python3), C# (.NET and Mono),
MATLAB and Octave (MEX), Free Pascal and Delphi, and Excel VBA. The
module needs glibc 2.17 or later.")
# The Python package lies where Debian's python3 imports it from; its
# compiled loop uses the stable ABI of 3.11.
if(TARGET kavendil_vector)
  set(CPACK_DEBIAN_KAVENDIL_PACKAGE_DEPENDS "python3 (>= 3.11)")
else()
  set(CPACK_DEBIAN_KAVENDIL_PACKAGE_DEPENDS "python3")
endif()
# The evaluator's completion works once bash-completion is installed.
set(CPACK_DEBIAN_KAVENDIL_PACKAGE_SUGGESTS bash-completion)
# The ELF files the module's ABI names exactly, which lintian would have
# named otherwise (cmake/lintian-overrides, each with its reason).
set(kavendil_overrides ${PROJECT_BINARY_DIR}/package/lintian/kavendil)
configure_file(${CMAKE_CURRENT_LIST_DIR}/lintian-overrides ${kavendil_overrides} COPYONLY)
install(FILES ${kavendil_overrides} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
# Debian's changelog of the package, compressed as policy asks.
kavendil_debian_changelog(${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/package/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(
  FILES ${PROJECT_BINARY_DIR}/package/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kavendil-dbgsym
  COMPONENT debug)
# The module needs libc6 (>= 2.17). The evaluator is built against this
# host's C and C++ runtimes: dpkg-shlibdeps states what it needs from the
# symbols it binds (on Debian 12: libc6 (>= 2.34), libstdc++6, libgcc-s1),
# so that the package does not install where the evaluator cannot start.
# CPackOptions.cmake runs it at packing time on the shipped ELF files;
# without dpkg-shlibdeps, or for another architecture than the build
# host's, it reads the same floor from the programs' glibc symbol versions.
# (CPack's own SHLIBDEPS is not used: before CMake 3.27 it also writes
# maintainer scripts that call ldconfig, which lintian rejects; the
# ldconfig trigger below does that job.)
set(CPACK_KAVENDIL_ELF_FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${KAVENDIL_MODULE_NAME}
                             ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/kavendil-eval${CMAKE_EXECUTABLE_SUFFIX})
if(TARGET kavendil_vector)
  list(APPEND CPACK_KAVENDIL_ELF_FILES ${PROJECT_BINARY_DIR}/python/kavendil/_vector.abi3${CMAKE_SHARED_MODULE_SUFFIX})
endif()
find_program(KAVENDIL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KAVENDIL_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_KAVENDIL_DPKG_SHLIBDEPS ${KAVENDIL_DPKG_SHLIBDEPS})
else()
  set(CPACK_KAVENDIL_DEPENDS_FROM_ELF ON)
  set(CPACK_KAVENDIL_READELF ${CMAKE_READELF})
endif()
# A package with a library in the system's library folder asks dpkg to run
# ldconfig once it is installed or removed.
file(WRITE ${PROJECT_BINARY_DIR}/package/deb-control/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_KAVENDIL_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/package/deb-control/triggers)

set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME kavendil-dbgsym)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "kavendil (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEBUG_DESCRIPTION "The DWARF debug information of kavendil.so, below /usr/lib/debug/.build-id,
where gdb finds it by the module's build-id.")
