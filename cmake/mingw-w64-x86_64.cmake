# Cross-compiles for Windows x86-64 with Debian's MinGW-w64 GCC (the posix
# threads variant, package g++-mingw-w64-x86-64-posix). Programs built with it
# run here under Wine: CTest starts each one through cmake/wine-run.sh, with a
# Wine prefix of its own inside the build tree.
#
#   cmake --preset windows-x64
#   cmake -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVENDIL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVENDIL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVENDIL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVENDIL_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot only; programs (CMake's
# own helpers) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KAVENDIL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Windows loader for tests and tools: Wine, quiet and headless, with its
# prefix in this build tree so that nothing outside it is touched.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
                                    ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
