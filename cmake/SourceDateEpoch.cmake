# KAVENDIL_SOURCE_DATE_EPOCH, the one time stamp the packages carry: the
# SOURCE_DATE_EPOCH of the environment if set, else the time of the last
# commit in a git checkout, else a fixed time. CPack gives it to every file
# it packs: through SOURCE_DATE_EPOCH to its own archive writer
# (CPackSourceDateEpoch.cmake, before the ZIPs) and through the post-step
# ReproducibleArchives.cmake, which also sorts the members, makes root the
# owner and writes gzip without its own time stamp.
set(KAVENDIL_SOURCE_DATE_EPOCH 1767225600) # 2026-01-01 00:00 UTC
if("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(KAVENDIL_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
elseif(EXISTS ${PROJECT_SOURCE_DIR}/.git)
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
    # A new commit changes the time stamp: configure again when HEAD moves.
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
endif()

set(CPACK_KAVENDIL_SOURCE_DATE_EPOCH ${KAVENDIL_SOURCE_DATE_EPOCH})
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackSourceDateEpoch.cmake)
list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReproducibleArchives.cmake)
# The .deb too: CPack's writer gives its members the build's times, so
# ReproducibleDeb.cmake writes it again with dpkg-deb.
find_program(KAVENDIL_DPKG_DEB_PROGRAM dpkg-deb DOC "dpkg-deb, to write the .deb packages reproducibly")
set(CPACK_KAVENDIL_DPKG_DEB "${KAVENDIL_DPKG_DEB_PROGRAM}")
list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReproducibleDeb.cmake)
