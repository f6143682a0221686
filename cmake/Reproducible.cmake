# Reproducible builds: one commit gives the same bytes whichever folder it is
# checked out and built in. Include it right after project().
#
#   - No build path in any binary or its debug information: the source and
#     build folders are written as "." (file names, __FILE__, DW_AT_comp_dir).
#     Also on the link line, where link-time optimisation compiles again.
#   - KAVENDIL_SOURCE_DATE_EPOCH, the one time stamp the packages carry: the
#     SOURCE_DATE_EPOCH of the environment if set, else the time of the last
#     commit in a git checkout, else a fixed time. The archives' post-step
#     (ReproducibleArchives.cmake) gives every member that time, owner root
#     and sorted order, and writes gzip without its own time stamp.
# No code of the project uses __DATE__ or __TIME__.
if(NOT MSVC)
  # The build folder is often inside the source folder: GCC applies the last
  # matching map, Clang the longest prefix, so the build folder comes last.
  set(KAVENDIL_PREFIX_MAP_OPTIONS -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                                  -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${KAVENDIL_PREFIX_MAP_OPTIONS}>")
  add_link_options("$<$<LINK_LANGUAGE:C,CXX>:${KAVENDIL_PREFIX_MAP_OPTIONS}>")
endif()

# Clang's ThinLTO renames the local symbols it promotes after a hash of each
# module, and that hash covers the source file's absolute path; full LTO
# merges the modules without such names. Both inline alike.
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_ID STREQUAL "Clang" AND CMAKE_${lang}_COMPILE_OPTIONS_IPO STREQUAL "-flto=thin")
    set(CMAKE_${lang}_COMPILE_OPTIONS_IPO -flto=full)
  endif()
endforeach()

set(KAVENDIL_FALLBACK_SOURCE_DATE_EPOCH 1767225600) # 2026-01-01 00:00 UTC
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(KAVENDIL_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(KAVENDIL_SOURCE_DATE_EPOCH ${KAVENDIL_FALLBACK_SOURCE_DATE_EPOCH})
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      RESULT_VARIABLE rc
      OUTPUT_VARIABLE commit_time
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(rc EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
      set(KAVENDIL_SOURCE_DATE_EPOCH ${commit_time})
    endif()
  endif()
endif()
# A new commit changes the time stamp: configure again when HEAD moves.
if(Git_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --git-path logs/HEAD
    OUTPUT_VARIABLE head_log
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(head_log)
    cmake_path(ABSOLUTE_PATH head_log BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
    if(EXISTS ${head_log})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${head_log})
    endif()
  endif()
endif()

# CPack runs ReproducibleArchives.cmake and ReproducibleDeb.cmake on the
# packages it made.
set(CPACK_KAVENDIL_SOURCE_DATE_EPOCH ${KAVENDIL_SOURCE_DATE_EPOCH})
find_program(KAVENDIL_DPKG_DEB_PROGRAM dpkg-deb DOC "dpkg-deb, to write the .deb packages reproducibly")
set(CPACK_KAVENDIL_DPKG_DEB "${KAVENDIL_DPKG_DEB_PROGRAM}")
list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReproducibleArchives.cmake
     ${CMAKE_CURRENT_LIST_DIR}/ReproducibleDeb.cmake)
