# Cross-compiles for Linux on aarch64 (ARMv8-A, glibc) with Debian's cross
# compilers (packages g++-aarch64-linux-gnu, gfortran-aarch64-linux-gnu).
# Programs built with it run here under qemu-user: CTest starts each one
# through qemu-aarch64, which takes the target's loader and libraries from
# Debian's cross sysroot /usr/aarch64-linux-gnu.
#
#   cmake --preset linux-aarch64
#   cmake -B build/arm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KAVENDIL_AARCH64_TRIPLET aarch64-linux-gnu)
set(KAVENDIL_AARCH64_SYSROOT /usr/${KAVENDIL_AARCH64_TRIPLET})
set(CMAKE_C_COMPILER ${KAVENDIL_AARCH64_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KAVENDIL_AARCH64_TRIPLET}-g++)
# Optional: the Fortran binding's host is built and run when it is present.
if(NOT DEFINED CMAKE_Fortran_COMPILER)
  find_program(KAVENDIL_AARCH64_FORTRAN ${KAVENDIL_AARCH64_TRIPLET}-gfortran)
  if(KAVENDIL_AARCH64_FORTRAN)
    set(CMAKE_Fortran_COMPILER ${KAVENDIL_AARCH64_FORTRAN})
  endif()
endif()

# Libraries and headers come from the cross sysroot only; programs (CMake's
# own helpers, the emulator) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${KAVENDIL_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's loader for tests and tools: qemu-user, told where the
# aarch64 dynamic loader and glibc live.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(KAVENDIL_QEMU_AARCH64 qemu-aarch64)
  if(KAVENDIL_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KAVENDIL_QEMU_AARCH64} -L ${KAVENDIL_AARCH64_SYSROOT})
  else()
    message(WARNING "no qemu-aarch64 (Debian: apt-get install qemu-user): the aarch64 build "
                    "is made, but its tests cannot run on this machine")
  endif()
endif()
