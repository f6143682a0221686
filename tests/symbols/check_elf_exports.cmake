# cmake -DMODULE=kavendil.so -DNM=nm -DREADELF=readelf -P check_elf_exports.cmake
#
# Checks what the module shows a loader:
#   - it defines exactly the names of interface/exports.txt, all functions;
#   - it needs nothing but pow from outside, besides the weak symbols every
#     shared object gets from the toolchain's start-up files;
#   - it needs no C++ runtime library, only the C math and C libraries;
#   - it binds only glibc symbol versions, none above the floor of
#     cmake/GlibcFloor.cmake (pow at the oldest version the architecture has).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)

# The module's export table (interface/exports.txt): ordinal 1 first.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Exports.cmake)
kavendil_export_names(expected_exports)
set(required_imports pow)
set(loader_weak_symbols __cxa_finalize __gmon_start__ _ITM_registerTMCloneTable
                        _ITM_deregisterTMCloneTable)
set(allowed_libraries_regex "^(libm|libc)\\.so(\\.[0-9]+)*$")
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/GlibcFloor.cmake)


require(MODULE NM READELF)

# nm -D prints "ADDRESS TYPE NAME" for defined and "TYPE NAME" for undefined
# symbols; NAME may carry a version, as in pow@GLIBC_2.29.
function(dynamic_symbols option out_names out_lines)
  run("nm -D ${option}" "${NM}" -D ${option} "${MODULE}")
  string(REPLACE "\n" ";" lines "${output}")
  list(FILTER lines EXCLUDE REGEX "^[ \t]*$")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
    string(REGEX REPLACE "@.*$" "" name "${name}")
    list(APPEND names "${name}")
  endforeach()
  set(${out_names} "${names}" PARENT_SCOPE)
  set(${out_lines} "${lines}" PARENT_SCOPE)
endfunction()

# Defined: exactly the five names, each a function in the text section.
dynamic_symbols(--defined-only defined defined_lines)
set(sorted_defined ${defined})
list(SORT sorted_defined)
set(sorted_expected ${expected_exports})
list(SORT sorted_expected)
if(NOT sorted_defined STREQUAL sorted_expected)
  fail("defined dynamic symbols are [${sorted_defined}], expected [${sorted_expected}]")
endif()
foreach(line IN LISTS defined_lines)
  if(NOT line MATCHES "^[0-9a-fA-F]+ T ")
    fail("not a global function: '${line}'")
  endif()
endforeach()

# Undefined: pow, strong; otherwise only the loader's weak symbols.
dynamic_symbols(--undefined-only undefined undefined_lines)
foreach(name IN LISTS required_imports)
  if(NOT name IN_LIST undefined)
    fail("'${name}' is not imported")
  endif()
endforeach()
foreach(line IN LISTS undefined_lines)
  string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
  string(REGEX REPLACE "@.*$" "" name "${name}")
  string(REGEX MATCH "^[ \t]*([A-Za-z]) " type_match "${line}")
  set(type "${CMAKE_MATCH_1}")
  if(name IN_LIST required_imports)
    if(NOT type STREQUAL "U")
      fail("'${name}' is imported as '${type}', expected a strong reference")
    endif()
  elseif(name IN_LIST loader_weak_symbols)
    if(NOT type STREQUAL "w")
      fail("'${name}' is imported as '${type}', expected a weak reference")
    endif()
  else()
    fail("unexpected import '${line}'")
  endif()
endforeach()

# Needed libraries: the C math library and the C library, nothing else.
run("readelf -d" "${READELF}" -d "${MODULE}")
set(needed_regex "\\(NEEDED\\)[^\n]*\\[([^\n]*)\\]")
string(REGEX MATCHALL "${needed_regex}" needed_entries "${output}")
set(needed "")
foreach(entry IN LISTS needed_entries)
  string(REGEX MATCH "${needed_regex}" unused "${entry}")
  list(APPEND needed "${CMAKE_MATCH_1}")
endforeach()
foreach(library IN LISTS needed)
  if(NOT library MATCHES "${allowed_libraries_regex}")
    fail("needs '${library}'")
  endif()
endforeach()

# Symbol versions: the newest glibc the module needs (the loader refuses the
# module on an older one), and a glibc version on every import.
kavendil_glibc_needed(glibc "${READELF}" "${MODULE}")
if(glibc VERSION_GREATER KAVENDIL_GLIBC_FLOOR)
  fail("needs GLIBC_${glibc}, above GLIBC_${KAVENDIL_GLIBC_FLOOR}")
endif()
set(versions "")
foreach(line IN LISTS undefined_lines)
  if(line MATCHES "@+([A-Za-z_]+[0-9.]*)$")
    list(APPEND versions "${CMAKE_MATCH_1}")
    if(NOT CMAKE_MATCH_1 MATCHES "^GLIBC_[0-9.]+$")
      fail("needs symbol version '${CMAKE_MATCH_1}', not a glibc one")
    endif()
  elseif(line MATCHES " pow$")
    fail("pow is imported without a symbol version: '${line}'")
  endif()
endforeach()
list(REMOVE_DUPLICATES versions)

stop_if_failed("${MODULE}")
list(JOIN needed ", " needed_text)
message(
  STATUS
    "${MODULE}: exports [${sorted_defined}]; imports [${undefined}]; needs [${needed_text}]; versions [${versions}]"
)
