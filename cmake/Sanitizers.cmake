# Sanitizer builds, driven by one cache variable:
#   KAVENDIL_SANITIZE=address;undefined   AddressSanitizer + UndefinedBehaviorSanitizer
#   KAVENDIL_SANITIZE=thread              ThreadSanitizer
#   KAVENDIL_FUZZ=ON                      also instrument for libFuzzer (Clang) and
#                                         build the fuzz target
# The flags go on every target of the build (module, loader, tools, tests):
# the sanitizer runtime is linked into each executable, and the module is
# instrumented the same way so that its own loads and stores are checked when
# an executable loads it.
#
# Every finding aborts the program (no recovery), so a test that trips a
# sanitizer fails.
#
# The module is normally linked with -z defs: every symbol it uses must come
# from a library it names. An instrumented module calls into the sanitizer
# runtime, which in Clang's model lives in the executable (statically linked
# there, exported to the modules it loads), and UBSan's function-type check
# needs the C++ ABI's type_info from the executable's C++ library. So in
# these builds the module is linked without -z defs and those symbols are
# resolved when it is loaded; the ordinary builds keep checking that the
# module needs nothing beyond the C library and libm.
set(KAVENDIL_SANITIZE
    ""
    CACHE STRING "Sanitizers to build with, a list: address;undefined or thread")
option(KAVENDIL_FUZZ "Build the libFuzzer target (Clang), with coverage on every target" OFF)

set(KAVENDIL_MODULE_NO_UNDEFINED "LINKER:-z,defs")
# An instrumented module needs an instrumented host: tests of uninstrumented
# hosts (Python, Fortran, the installed tree) and of the plain module's
# symbol table are left out of such builds.
set(KAVENDIL_INSTRUMENTED OFF)

if(KAVENDIL_SANITIZE OR KAVENDIL_FUZZ)
  if(MSVC)
    message(FATAL_ERROR "KAVENDIL_SANITIZE and KAVENDIL_FUZZ are for GCC and Clang builds")
  endif()
  set(_kavendil_sanitizers ${KAVENDIL_SANITIZE})
  if(KAVENDIL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "KAVENDIL_FUZZ needs Clang (libFuzzer)")
    endif()
    list(APPEND _kavendil_sanitizers fuzzer-no-link)
  endif()
  list(JOIN _kavendil_sanitizers "," _kavendil_sanitize_list)
  add_compile_options(-fsanitize=${_kavendil_sanitize_list} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${_kavendil_sanitize_list})
  set(KAVENDIL_MODULE_NO_UNDEFINED "")
  set(KAVENDIL_INSTRUMENTED ON)
endif()

# kavendil_fuzz_target(NAME SOURCES...): a libFuzzer program (its main comes
# from libFuzzer).
function(kavendil_fuzz_target name)
  add_executable(${name} ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
