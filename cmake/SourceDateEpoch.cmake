# Run by CPack before it writes the archives (CPACK_PRE_BUILD_SCRIPTS): sets
# SOURCE_DATE_EPOCH, the time CMake's archive writer gives every file, to the
# time of the source's last commit, unless it is set already. Without it and
# without git the files keep their own times and the archive differs from
# build to build; the message says so.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
# A time the configure step has chosen already.
if(CPACK_KAVENDIL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KAVENDIL_SOURCE_DATE_EPOCH})
  return()
endif()
set(epoch "")
if(CPACK_KAVENDIL_GIT)
  execute_process(
    COMMAND "${CPACK_KAVENDIL_GIT}" -C "${CPACK_KAVENDIL_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
endif()
if(epoch MATCHES "^[0-9]+$")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
else()
  message(WARNING "kavendil: no SOURCE_DATE_EPOCH and no git commit in "
                  "${CPACK_KAVENDIL_SOURCE_DIR}: the archive holds the files' own times")
endif()
