# What makes kavendil.so a release on Linux (see docs/linux.md): the install
# layout of Debian-family systems, the package note, and debug information
# kept apart from the shipped module.

# Debian's names for the target: its architecture (packages) and its
# multiarch folder (the library folder under /usr/lib).
set(KAVENDIL_DEBIAN_ARCHITECTURE "")
set(KAVENDIL_MULTIARCH "")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(KAVENDIL_DEBIAN_ARCHITECTURE amd64)
    set(KAVENDIL_MULTIARCH x86_64-linux-gnu)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    set(KAVENDIL_DEBIAN_ARCHITECTURE arm64)
    set(KAVENDIL_MULTIARCH aarch64-linux-gnu)
  endif()
endif()

# The library folder, decided as GNUInstallDirs decides it on Debian but
# from the prefix alone, never from the build machine's files: the multiarch
# folder for the /usr prefix (the .deb, a distribution's build), plain lib
# for any other prefix (/usr/local, /opt/kavendil, the TGZ). A
# CMAKE_INSTALL_LIBDIR given by the builder wins; the default follows a
# change of CMAKE_INSTALL_PREFIX in an existing build folder.
set(kavendil_libdir_default lib)
if(KAVENDIL_MULTIARCH AND CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
  set(kavendil_libdir_default lib/${KAVENDIL_MULTIARCH})
endif()
if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} OR CMAKE_INSTALL_LIBDIR STREQUAL "${KAVENDIL_LIBDIR_DEFAULT}")
  set(CMAKE_INSTALL_LIBDIR ${kavendil_libdir_default}
      CACHE PATH "Object code libraries (lib; lib/<multiarch> for the /usr prefix)" FORCE)
endif()
set(KAVENDIL_LIBDIR_DEFAULT ${kavendil_libdir_default} CACHE INTERNAL "The library folder this build chose itself")

# kavendil_elf_release(TARGET): the FDO package-metadata note, and, in builds
# that are not instrumented, the debug information moved into a separate
# file after the link (SplitDebugInfo.cmake) so that the module is shipped
# stripped. Debug information is generated in every configuration: -g
# changes no generated code.
function(kavendil_elf_release target)
  if(WIN32 OR APPLE)
    return()
  endif()
  set(json "{\"type\":\"package\",\"name\":\"${PROJECT_NAME}\",\"version\":\"${PROJECT_VERSION}\"")
  string(APPEND json ",\"architecture\":\"${CMAKE_SYSTEM_PROCESSOR}\"}")
  string(REPLACE "\"" "\\\"" KAVENDIL_PACKAGE_JSON_C "${json}")
  set(note_source ${PROJECT_BINARY_DIR}/generated/package_note.c)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package_note.c.in ${note_source} @ONLY)
  target_sources(${target} PRIVATE ${note_source})

  if(KAVENDIL_INSTRUMENTED)
    return()
  endif()
  target_compile_options(${target} PRIVATE -g)
  target_link_options(${target} PRIVATE -g)
  add_custom_command(
    TARGET ${target}
    POST_BUILD
    COMMAND
      ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DOBJCOPY=${CMAKE_OBJCOPY}
      -DREADELF=${CMAKE_READELF} -DBUILD_ID_DIR=${PROJECT_BINARY_DIR}/debug -P
      ${PROJECT_SOURCE_DIR}/cmake/SplitDebugInfo.cmake
    COMMENT "Moving ${target}'s debug information into $<TARGET_FILE_NAME:${target}>.debug"
    VERBATIM)
  set_property(
    TARGET ${target}
    APPEND
    PROPERTY ADDITIONAL_CLEAN_FILES $<TARGET_FILE:${target}>.debug ${PROJECT_BINARY_DIR}/debug)
endfunction()
