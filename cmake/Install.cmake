# The install tree, the same on every platform but for where the module goes:
#   bin/                          kavendil-eval; kavendil.dll on Windows
#   lib/                          kavendil.so on Linux; the import library on Windows
#   lib/cmake/kavendil/           the CMake package: find_package(kavendil CONFIG)
#   lib/pkgconfig/kavendil.pc     the pkg-config file
#   include/kavendil.h            the contract; kavendil_values.h and
#                                 kavendil.hpp, the values API (header only)
#   share/kavendil/fortran/       kavendil.f90, the interface module
#   share/kavendil/python/        the Python package kavendil (bindings/python);
#                                 for the /usr prefix lib/python3/dist-packages/,
#                                 where Debian's python3 imports it from
#   share/kavendil/vba/           kavendil.bas, the Excel declarations
#   share/kavendil/dotnet/        Kavendil.cs and the dllmap for Mono
#   share/kavendil/matlab/        the MEX source and its .m functions
#   share/kavendil/pascal/        kavendil.pas, the unit
#   share/kavendil/verification-cases.txt   the cases kavendil-eval --check runs
#                                 (on Windows also in bin/, beside the evaluator)
#   share/doc/kavendil/           README, CHANGELOG, LICENSE, copyright, the
#                                 third-party notices, and docs/, examples/ and
#                                 include/ as in the source tree, so
#                                 that the README's links work there (on
#                                 Windows all of this lies at the top)
#   lib/debug/.build-id/          the module's debug information (ELF; the
#                                 `debug` component: its own package)
# Every path inside the tree is relative, so the tree may be moved and
# `cmake --install --prefix` may choose the prefix at install time.
include(CMakePackageConfigHelpers)

if(WIN32)
  set(KAVENDIL_MODULE_DIR ${CMAKE_INSTALL_BINDIR})
else()
  set(KAVENDIL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR})
endif()
set(KAVENDIL_MODULE_NAME kavendil${CMAKE_SHARED_LIBRARY_SUFFIX})
# The docs: where a Windows user unpacks the ZIP and reads first, else the
# platform's documentation folder.
if(WIN32)
  set(KAVENDIL_DOC_DIR .)
else()
  set(KAVENDIL_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
endif()
set(KAVENDIL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kavendil)
set(KAVENDIL_BINDINGS_DIR ${CMAKE_INSTALL_DATADIR}/kavendil)
# The folder that holds the Python package: the system's python3 finds it
# in the /usr tree (the .deb); elsewhere it goes on PYTHONPATH.
if(KAVENDIL_MULTIARCH AND CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
  set(KAVENDIL_PYTHON_DIR lib/python3/dist-packages)
else()
  set(KAVENDIL_PYTHON_DIR ${KAVENDIL_BINDINGS_DIR}/python)
endif()

install(
  TARGETS kavendil
  EXPORT kavendil-targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The contract, and the header-only values API over it for C and C++.
set(KAVENDIL_HEADERS include/kavendil.h include/kavendil_values.h include/kavendil.hpp)
install(FILES ${KAVENDIL_HEADERS} ${KAVENDIL_GENERATED_INCLUDE_DIR}/kavendil_version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The evaluator finds the module beside itself (Windows) or in
# ../${CMAKE_INSTALL_LIBDIR} (elsewhere).
if(TARGET kavendil-eval)
  install(TARGETS kavendil-eval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# CMake package: imported target kavendil::kavendil for hosts that link,
# KAVENDIL_MODULE_FILE for hosts that load the module at run time.
install(
  EXPORT kavendil-targets
  NAMESPACE kavendil::
  FILE kavendil-targets.cmake
  DESTINATION ${KAVENDIL_CMAKE_DIR})
set(KAVENDIL_MODULE_FILE ${KAVENDIL_MODULE_DIR}/${KAVENDIL_MODULE_NAME})
configure_package_config_file(
  cmake/kavendil-config.cmake.in ${PROJECT_BINARY_DIR}/package/kavendil-config.cmake
  INSTALL_DESTINATION ${KAVENDIL_CMAKE_DIR}
  PATH_VARS KAVENDIL_MODULE_FILE CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/kavendil-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/kavendil-config.cmake
              ${PROJECT_BINARY_DIR}/package/kavendil-config-version.cmake
        DESTINATION ${KAVENDIL_CMAKE_DIR})

# pkg-config: every path relative to the .pc file's folder, so the tree may
# move; where a folder is given as an absolute path (CMAKE_INSTALL_LIBDIR=
# /usr/lib64, say) the paths are absolute, as that folder is.
# kavendil_pc_path(out path): path as the .pc file names it.
function(kavendil_pc_path out path)
  if(IS_ABSOLUTE "${path}")
    set(${out} "${path}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${path}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(KAVENDIL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  # One ".." for each folder between the prefix and the .pc file.
  string(REGEX REPLACE "[^/]+" ".." KAVENDIL_PC_TO_PREFIX "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  set(KAVENDIL_PC_PREFIX "\${pcfiledir}/${KAVENDIL_PC_TO_PREFIX}")
endif()
kavendil_pc_path(KAVENDIL_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
kavendil_pc_path(KAVENDIL_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
kavendil_pc_path(KAVENDIL_PC_MODULE "${KAVENDIL_MODULE_FILE}")
if(WIN32)
  set(KAVENDIL_PC_LINK_NAME kavendil${CMAKE_IMPORT_LIBRARY_SUFFIX})
else()
  set(KAVENDIL_PC_LINK_NAME ${KAVENDIL_MODULE_NAME})
endif()
configure_file(cmake/kavendil.pc.in ${PROJECT_BINARY_DIR}/package/kavendil.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/kavendil.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The bindings. The Python package is installed by bindings/python.
install(FILES bindings/fortran/kavendil.f90 DESTINATION ${KAVENDIL_BINDINGS_DIR}/fortran)
install(FILES bindings/vba/kavendil.bas DESTINATION ${KAVENDIL_BINDINGS_DIR}/vba)
install(FILES bindings/dotnet/Kavendil.cs bindings/dotnet/Kavendil.dll.config
        DESTINATION ${KAVENDIL_BINDINGS_DIR}/dotnet)
install(
  FILES bindings/matlab/kavendil_mex.cpp bindings/matlab/kavendil_molar_mass.m bindings/matlab/kavendil_cp.m
        bindings/matlab/kavendil_cv.m bindings/matlab/kavendil_enthalpy.m bindings/matlab/kavendil_viscosity.m
  DESTINATION ${KAVENDIL_BINDINGS_DIR}/matlab)
install(FILES bindings/pascal/kavendil.pas DESTINATION ${KAVENDIL_BINDINGS_DIR}/pascal)
install(FILES tools/verification/cases.txt DESTINATION ${KAVENDIL_BINDINGS_DIR}
        RENAME verification-cases.txt)
if(WIN32)
  install(FILES tools/verification/cases.txt DESTINATION ${CMAKE_INSTALL_BINDIR}
          RENAME verification-cases.txt)
endif()

# copyright: the licenses in Debian's machine-readable format.
include(cmake/Copyright.cmake)
kavendil_copyright_file(${PROJECT_BINARY_DIR}/package/copyright)
install(FILES README.md CHANGELOG.md LICENSE THIRD-PARTY-NOTICES.md ${PROJECT_BINARY_DIR}/package/copyright
        DESTINATION ${KAVENDIL_DOC_DIR})
install(
  DIRECTORY docs/
  DESTINATION ${KAVENDIL_DOC_DIR}/docs
  FILES_MATCHING
  PATTERN "*.md"
  PATTERN "*.svg"
  PATTERN "*.png"
  PATTERN "*.py"
  PATTERN "*.sh")
install(DIRECTORY examples/ DESTINATION ${KAVENDIL_DOC_DIR}/examples)
if(NOT KAVENDIL_DOC_DIR STREQUAL ".")
  install(FILES ${KAVENDIL_HEADERS} DESTINATION ${KAVENDIL_DOC_DIR}/include)
endif()

# The module's separate debug information (see LinuxModule.cmake), where gdb
# looks for it by build-id: below /usr/lib/debug for the .deb.
if(NOT WIN32 AND NOT APPLE AND NOT KAVENDIL_INSTRUMENTED)
  install(
    DIRECTORY ${PROJECT_BINARY_DIR}/debug/
    DESTINATION lib/debug
    COMPONENT debug)
  install(
    FILES LICENSE ${PROJECT_BINARY_DIR}/package/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kavendil-dbgsym
    COMPONENT debug)
endif()
# Windows: the README and LICENSE on top, the MSVC import library, the debug
# information.
include(${CMAKE_CURRENT_LIST_DIR}/InstallWindows.cmake)
