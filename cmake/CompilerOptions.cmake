# Every compiler-specific option of the project is set here.

# IEEE-conforming double arithmetic, whatever flags the host's build adds to
# CMAKE_<LANG>_FLAGS: no contraction into fused multiply-add, no fast-math.
# These come after the host's flags on the command line, so they win.
function(kavendil_exact_arithmetic target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /fp:precise)
  else()
    target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
    # A fast-math link would add start-up code that switches the whole
    # process to flush subnormals to zero; the later -fno- form disables it.
    target_link_options(${target} PRIVATE -fno-fast-math -fno-unsafe-math-optimizations)
  endif()
endfunction()

# Every input cell is read by a load of its own, 8 bytes wide: a host that
# writes the temperature and the two fractions as separate 8-byte stores just
# before the call then has each store forwarded to its load. A load of two
# cells at once, which the vectorisers make of the two fractions (x86-64
# movupd, aarch64 ldr q) and the aarch64 load-pair peephole of any two
# neighbouring cells (ldp), waits until both stores have reached the cache.
# Neither changes any arithmetic. The options follow the host's flags on the
# command line, so they win over an -O3; they are given to the link as well,
# where the link-time optimiser compiles the code again. MSVC does not
# vectorise these short straight-line sums. tests/instructions checks the
# built module.
function(kavendil_scalar_loads target)
  if(MSVC)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Clang's link-time optimiser runs the vectorisers whatever the compile
    # options said; -mno-implicit-float marks every function so that neither
    # vectoriser touches it there either. Floating-point code written as such
    # is compiled as before.
    set(options -fno-vectorize -fno-slp-vectorize -mno-implicit-float)
  else()
    set(options -fno-tree-vectorize -fno-tree-loop-vectorize -fno-tree-slp-vectorize)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
      list(APPEND options -fno-peephole2)
    endif()
  endif()
  target_compile_options(${target} PRIVATE ${options})
  target_link_options(${target} PRIVATE ${options})
endfunction()

option(KAVENDIL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(kavendil_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${KAVENDIL_WARNINGS_AS_ERRORS}>:/WX>)
  else()
    target_compile_options(
      ${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow
                        $<$<BOOL:${KAVENDIL_WARNINGS_AS_ERRORS}>:-Werror>)
  endif()
endfunction()

# The module itself needs no C++ runtime: no exceptions, no RTTI, and it is
# linked by the C driver so that no C++ library is pulled in.
function(kavendil_freestanding_module target)
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
  if(MSVC)
    target_compile_options(${target} PRIVATE /EHs-c- /GR-)
  else()
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Sanitizers.cmake)
# MinGW: every program links GCC's own runtime (libstdc++, libgcc,
# winpthread) statically, so that none of them needs a MinGW DLL beside it on
# a Windows machine; they import only Windows' own DLLs. (The module links no
# runtime at all: WindowsModule.cmake.) A release build drops the symbols and
# the debug information that MinGW's start-up objects carry, which are most
# of an unstripped program.
#
# Every image of a MinGW build is reproducible: the same sources give the same
# bytes in any build folder. The linker writes no timestamps (the COFF header's
# and the export directory's are zero), and no build path enters the images
# or their debug information (Reproducible.cmake maps them). The module is stripped by its own build step,
# which keeps its debug information in a file of its own
# (WindowsModule.cmake).
if(MINGW)
  add_link_options(
    -static
    $<$<AND:$<CONFIG:Release,MinSizeRel>,$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>>>:-s>
    "LINKER:--no-insert-timestamp")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/WindowsModule.cmake)

# Release builds of the module are optimised across its sources, so that
# each export's property routine is inlined into it: the export then reads
# its positions and computes in one body, with no second call and no
# shuffling of arguments between the two. It changes no arithmetic: every
# function keeps the floating-point options it was compiled with.
#
# Not on Windows: there the module-definition file exports the names, and
# MinGW's linker does not tell the link-time optimiser so; it drops the five
# routines as unused and links a DLL whose exports point at nothing.
function(kavendil_interprocedural target)
  if(WIN32)
    return()
  endif()
  include(CheckIPOSupported)
  check_ipo_supported(RESULT supported OUTPUT why LANGUAGES C CXX)
  if(supported)
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ON
                                               INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL ON)
  else()
    message(STATUS "kavendil: no link-time optimisation (${why})")
  endif()
endfunction()

# ELF modules are hardened like a distribution's own libraries: every
# relocation resolved at load time and then read-only (full RELRO), a stack
# that is not executable, and the control-flow-protection property note
# (x86-64: IBT and shadow stack; AArch64: BTI and pointer authentication).
# The linker keeps that note only when every input object carries it, and the
# C start files of some distributions (Debian's crti.o and crtn.o) do not; the
# module has no constructors or destructors and needs none of them. It still
# links the C library, for pow.
function(kavendil_hardened_module target)
  if(WIN32 OR APPLE)
    return()
  endif()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    target_compile_options(${target} PRIVATE -fcf-protection=full)
    target_link_options(${target} PRIVATE -fcf-protection=full)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    target_compile_options(${target} PRIVATE -mbranch-protection=standard)
    target_link_options(${target} PRIVATE -mbranch-protection=standard)
  endif()
  target_link_options(${target} PRIVATE -nostartfiles "LINKER:-z,relro,-z,now" "LINKER:-z,noexecstack"
                      "LINKER:--build-id=sha1")
endfunction()
