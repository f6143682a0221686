# Read by cpack once for each generator (CPACK_PROJECT_CONFIG_FILE).
# The archives put each component under the package's top folder, so that
# the debug archive unpacks over the main one; a .deb installs below /.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

# The .deb's Depends from dpkg-shlibdeps on the shipped ELF files (see
# PackagingDebian.cmake), run where it looks for debian/control.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_KAVENDIL_DPKG_SHLIBDEPS)
  set(work ${CPACK_PACKAGE_DIRECTORY}/_kavendil_shlibdeps)
  file(REMOVE_RECURSE ${work})
  file(WRITE ${work}/debian/control "Source: kavendil\n\nPackage: kavendil\nArchitecture: any\n")
  set(files)
  foreach(program IN LISTS CPACK_KAVENDIL_ELF_FILES)
    list(APPEND files -e${program})
  endforeach()
  execute_process(
    COMMAND ${CPACK_KAVENDIL_DPKG_SHLIBDEPS} -O ${files}
    WORKING_DIRECTORY ${work}
    OUTPUT_VARIABLE shlibdeps
    ERROR_VARIABLE shlibdeps_errors
    RESULT_VARIABLE rc)
  file(REMOVE_RECURSE ${work})
  if(NOT rc EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps failed (${rc}):\n${shlibdeps}${shlibdeps_errors}")
  endif()
  set(elf_depends "${CMAKE_MATCH_1}")
  if(CPACK_DEBIAN_KAVENDIL_PACKAGE_DEPENDS)
    string(PREPEND CPACK_DEBIAN_KAVENDIL_PACKAGE_DEPENDS "${elf_depends}, ")
  else()
    set(CPACK_DEBIAN_KAVENDIL_PACKAGE_DEPENDS "${elf_depends}")
  endif()
endif()

# The .deb's Depends where dpkg-shlibdeps does not say it: libc6 at the
# newest glibc symbol version the module and the evaluator need
# (GlibcFloor.cmake), and the C++ runtime where a program needs it.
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
  set(elf_depends "libc6 (>= ${glibc})")
  if(CPACK_DEBIAN_KAVENDIL_PACKAGE_DEPENDS)
    string(PREPEND CPACK_DEBIAN_KAVENDIL_PACKAGE_DEPENDS "${elf_depends}, ")
  else()
    set(CPACK_DEBIAN_KAVENDIL_PACKAGE_DEPENDS "${elf_depends}")
  endif()
  if(depends_cxx)
    string(APPEND CPACK_DEBIAN_KAVENDIL_PACKAGE_DEPENDS ", libstdc++6, libgcc-s1")
  endif()
endif()
