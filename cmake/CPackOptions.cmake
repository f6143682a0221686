# Read by cpack once for each generator (CPACK_PROJECT_CONFIG_FILE).
# The archives put each component under the package's top folder, so that
# the debug archive unpacks over the main one; a .deb installs below /.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

# The .deb's Depends where dpkg-shlibdeps does not say it (see
# PackagingDebian.cmake): libc6 at the newest glibc symbol version the
# module and the evaluator need (GlibcFloor.cmake), and the C++ runtime where
# a program needs it.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_KAVENDIL_DEPENDS_FROM_ELF)
  include(${CMAKE_CURRENT_LIST_DIR}/GlibcFloor.cmake)
  set(glibc ${KAVENDIL_GLIBC_FLOOR})
  set(depends_cxx OFF)
  foreach(program IN LISTS CPACK_KAVENDIL_ELF_FILES)
    kavendil_glibc_needed(needed ${CPACK_KAVENDIL_READELF} ${program})
    if(needed VERSION_GREATER glibc)
      set(glibc ${needed})
    endif()
    execute_process(
      COMMAND ${CPACK_KAVENDIL_READELF} -d -W ${program}
      OUTPUT_VARIABLE elf
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot read ${program} for the package's Depends")
    endif()
    if(elf MATCHES "\\[libstdc\\+\\+\\.so")
      set(depends_cxx ON)
    endif()
  endforeach()
  set(CPACK_DEBIAN_KAVENDIL_PACKAGE_DEPENDS "libc6 (>= ${glibc})")
  if(depends_cxx)
    string(APPEND CPACK_DEBIAN_KAVENDIL_PACKAGE_DEPENDS ", libstdc++6, libgcc-s1")
  endif()
endif()
