# GoogleTest built inside this build tree from the sources in
# KAVENDIL_GOOGLETEST_SOURCE_DIR (Debian's googletest package puts them in
# /usr/src/googletest), for builds that have no GoogleTest installed for their
# target, such as the Windows cross build. Defines GTest::gtest and
# GTest::gtest_main, as find_package(GTest) does.
set(KAVENDIL_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources, built for targets without an installed GoogleTest")
if(NOT EXISTS ${KAVENDIL_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${KAVENDIL_GOOGLETEST_SOURCE_DIR}: install "
                      "Debian's googletest package or set KAVENDIL_GOOGLETEST_SOURCE_DIR")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# SYSTEM: our strict warnings do not apply to GoogleTest's headers.
add_subdirectory(${KAVENDIL_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
                 SYSTEM)
