# CPack pre-build step (CPACK_PRE_BUILD_SCRIPTS): CMake's archive writer gives
# every file the time SOURCE_DATE_EPOCH; that is the time the configure step
# chose (SourceDateEpoch.cmake).
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KAVENDIL_SOURCE_DATE_EPOCH})
