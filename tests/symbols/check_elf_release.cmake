# cmake -DMODULE=kavendil.so -DREADELF=readelf -DVERSION=x.y.z
#       -DBUILD_ID_DIR=<folder> -P check_elf_release.cmake
#
# Checks that the built module is a release a distribution would ship:
#   - full RELRO: bound at load time (BIND_NOW, FLAGS_1 NOW), a GNU_RELRO
#     segment; a stack that is not executable (GNU_STACK RW, not RWE);
#   - the control-flow-protection property note (x86-64: IBT and SHSTK;
#     AArch64: BTI and PAC);
#   - no C start files: no DT_INIT or DT_FINI;
#   - the FDO package-metadata note naming kavendil and VERSION;
#   - stripped (no .symtab, no .debug_* sections), with a build-id and a
#     .gnu_debuglink to MODULE.debug, which holds the debug information
#     under the same build-id, as does BUILD_ID_DIR/.build-id/xx/yyyy.debug.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(MODULE READELF VERSION BUILD_ID_DIR)


function(read_elf file option out)
  run("readelf ${option} ${file}" "${READELF}" ${option} -W "${file}")
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

read_elf("${MODULE}" -h header)
read_elf("${MODULE}" -d dynamic)
read_elf("${MODULE}" -l segments)
read_elf("${MODULE}" -n notes)
read_elf("${MODULE}" -S sections)

# Load-time binding and read-only relocations.
if(NOT dynamic MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW")
  fail("no BIND_NOW in the dynamic section's FLAGS")
endif()
if(NOT dynamic MATCHES "\\(FLAGS_1\\)[^\n]* NOW")
  fail("no NOW in the dynamic section's FLAGS_1")
endif()
if(NOT segments MATCHES "\n[ ]+GNU_RELRO ")
  fail("no GNU_RELRO segment")
endif()
if(NOT segments MATCHES "\n[ ]+GNU_STACK [^\n]* (RW?E?) +0x")
  fail("no GNU_STACK segment")
elseif(NOT CMAKE_MATCH_1 STREQUAL "RW")
  fail("the stack is '${CMAKE_MATCH_1}', expected RW (not executable)")
endif()
foreach(tag INIT FINI)
  if(dynamic MATCHES "\\(${tag}\\)")
    fail("a DT_${tag} entry: C start files were linked")
  endif()
endforeach()

# Control-flow protection, by machine.
if(header MATCHES "Machine:[^\n]*X86-64")
  set(property_regex "x86 feature: IBT, SHSTK")
elseif(header MATCHES "Machine:[^\n]*AArch64")
  set(property_regex "AArch64 feature: BTI, PAC")
else()
  message(FATAL_ERROR "no control-flow property known for this machine:\n${header}")
endif()
if(NOT notes MATCHES "${property_regex}")
  fail("the property note lacks '${property_regex}'")
endif()

# The package note: owner FDO, type 0xcafe1a7e, in a note section that
# readelf lists (GNU readelf names the type, LLVM's prints its number).
include(${CMAKE_CURRENT_LIST_DIR}/read_package_note.cmake)
kavendil_read_package_note("${MODULE}" json)
if(NOT notes MATCHES "FDO +0x[0-9a-f]+[ \t]+(FDO_PACKAGING_METADATA|Unknown note type: \\(0xcafe1a7e\\))")
  fail("readelf -n lists no FDO packaging-metadata note")
elseif(NOT json)
  fail("no FDO packaging-metadata note in the file's bytes")
else()
  foreach(member type name version)
    string(JSON value ERROR_VARIABLE json_error GET "${json}" ${member})
    set(note_${member} "${value}")
  endforeach()
  if(NOT note_type STREQUAL "package" OR NOT note_name STREQUAL "kavendil" OR NOT note_version STREQUAL VERSION)
    fail("package note is '${json}', expected type package, name kavendil, version ${VERSION}")
  endif()
endif()

# Stripped, with its debug information apart.
if(sections MATCHES "\\] \\.symtab ")
  fail("not stripped: a .symtab section")
endif()
if(sections MATCHES "\\] (\\.debug_[a-z_]+)")
  fail("not stripped: a ${CMAKE_MATCH_1} section")
endif()
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  fail("no build-id")
else()
  set(build_id "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  set(build_id_file "${BUILD_ID_DIR}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
endif()
read_elf("${MODULE}" --string-dump=.gnu_debuglink debuglink)
cmake_path(GET MODULE FILENAME module_name)
if(NOT debuglink MATCHES "\\] +${module_name}\\.debug\n")
  fail("no .gnu_debuglink to ${module_name}.debug")
endif()
foreach(debug_file "${MODULE}.debug" "${build_id_file}")
  if(NOT build_id OR NOT EXISTS "${debug_file}")
    fail("no debug file '${debug_file}'")
    continue()
  endif()
  read_elf("${debug_file}" -S debug_sections)
  read_elf("${debug_file}" -n debug_notes)
  foreach(section .debug_info .debug_line)
    if(NOT debug_sections MATCHES "\\] \\${section} ")
      fail("${debug_file} lacks ${section}")
    endif()
  endforeach()
  if(NOT debug_notes MATCHES "Build ID: ${build_id}")
    fail("${debug_file} is not for build-id ${build_id}")
  endif()
endforeach()

stop_if_failed("${MODULE}")
message(STATUS "${MODULE}: full RELRO, RW stack, ${property_regex}, package note ${json}, "
               "stripped, build-id ${build_id} with its debug file")
