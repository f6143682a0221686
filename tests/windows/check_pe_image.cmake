# Checks a Windows image's own PE tables, as objdump -p and -h print them.
#
#   cmake -DOBJDUMP=<objdump> -DIMAGE=<file> -DKIND=module|program
#         -DC_RUNTIME=<regex matching the C runtime DLL names>
#         [-DSYSTEM_DLLS=<regex of the other Windows DLLs a program may import>]
#         [-DIMAGE_VERSION=<major.minor>] [-DDEBUG_FILE=<the module's debug file>]
#         -P check_pe_image.cmake
#
# Every image: x86-64 (pei-x86-64), no timestamp in its headers, and it
# imports from Windows' own DLLs only (KERNEL32.dll, the C runtime,
# SYSTEM_DLLS), so it runs on a Windows machine with nothing beside it (no
# MinGW runtime DLL).
# KIND=module, the kavendil module besides: its DLL name is kavendil.dll; it
# exports exactly the routines of interface/exports.txt, by undecorated
# name, with ordinals in the table's order; its import table holds one
# function, pow, from msvcrt.dll; nothing of a C runtime's start-up is in it
# (no TLS directory, no constructor table, an entry point of its own); it is
# stripped, with a .gnu_debuglink to kavendil.dll.debug, and its header's
# checksum is the file's; its image version is IMAGE_VERSION; and the symbols
# in DEBUG_FILE show no static constructor or destructor.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(OBJDUMP IMAGE KIND C_RUNTIME)

# The module's export table (interface/exports.txt): ordinal 1 first.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Exports.cmake)
kavendil_export_names(expected_exports)


# objdump's listing as a CMake list of lines.
function(objdump_lines option out)
  run("objdump ${option} ${IMAGE}" ${OBJDUMP} ${option} ${IMAGE})
  string(REPLACE "\r" "" dump "${output}")
  string(REPLACE ";" "\\;" dump "${dump}")
  string(REPLACE "\n" ";" dump "${dump}")
  set(${out} "${dump}" PARENT_SCOPE)
endfunction()
objdump_lines(-p lines)

# The section names.
objdump_lines(-h section_lines)
set(sections "")
foreach(line IN LISTS section_lines)
  if(line MATCHES "^[ \t]+[0-9]+[ \t]+([^ \t]+)[ \t]+[0-9a-f]+")
    list(APPEND sections "${CMAKE_MATCH_1}")
  endif()
endforeach()

# The COFF header's timestamp, read from the file itself: 4 bytes at 8 past
# the PE signature, whose offset is at 0x3c.
function(read_le32 offset out)
  file(READ ${IMAGE} hex OFFSET ${offset} LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" hex "${hex}")
  math(EXPR value "0x${hex}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()
read_le32(60 pe_offset)
math(EXPR timestamp_offset "${pe_offset} + 8")
read_le32(${timestamp_offset} header_timestamp)
# The optional header's checksum, 64 bytes into it.
math(EXPR checksum_offset "${pe_offset} + 24 + 64")
read_le32(${checksum_offset} header_checksum)

# The PE checksum of the file: the sum of its 16-bit words with the carries
# folded back in, the checksum field counting as zero, plus the file's size.
function(pe_checksum out)
  file(READ ${IMAGE} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  if(size GREATER 1048576)
    message(FATAL_ERROR "${IMAGE} is too large to sum here")
  endif()
  math(EXPR skip_from "${checksum_offset} * 2")
  math(EXPR skip_to "${skip_from} + 8")
  set(sum 0)
  set(at 0)
  while(at LESS digits)
    if(at LESS skip_from OR NOT at LESS skip_to)
      string(SUBSTRING "${hex}" ${at} 4 word)
      if(word MATCHES "^(..)(..)$")
        math(EXPR sum "${sum} + 0x${CMAKE_MATCH_2}${CMAKE_MATCH_1}")
      else()
        math(EXPR sum "${sum} + 0x${word}") # a last odd byte
      endif()
      math(EXPR sum "(${sum} & 0xffff) + (${sum} >> 16)")
    endif()
    math(EXPR at "${at} + 4")
  endwhile()
  math(EXPR sum "(${sum} & 0xffff) + (${sum} >> 16) + ${size}")
  set(${out} ${sum} PARENT_SCOPE)
endfunction()

# Walk the listing once: the file format, the import table's DLLs and their
# members, the export directory and its two tables.
set(format "")
set(dll_name "")
set(ordinal_base "")
set(address_count "")
set(name_count "")
set(imported_dlls "")
set(export_rvas 0)
set(export_forwarders 0)
set(names "")
set(name_indices "")
set(export_timestamp "")
set(image_version "")
set(entry_point "")
set(tls_size "")
set(section "")
set(current_dll "")
foreach(line IN LISTS lines)
  if(line MATCHES "file format ([^ \t]+)")
    set(format "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^MajorImageVersion[ \t]+([0-9]+)")
    set(image_version "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^MinorImageVersion[ \t]+([0-9]+)")
    string(APPEND image_version ".${CMAKE_MATCH_1}")
  elseif(line MATCHES "^AddressOfEntryPoint[ \t]+([0-9a-fA-F]+)")
    math(EXPR entry_point "0x${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Entry 9 [0-9a-fA-F]+ ([0-9a-fA-F]+) ")
    math(EXPR tls_size "0x${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[ \t]*DLL Name: (.+)$")
    set(current_dll "${CMAKE_MATCH_1}")
    list(APPEND imported_dlls "${current_dll}")
    set(section import)
  elseif(line MATCHES "^The Export Tables")
    set(section export_directory)
  elseif(line MATCHES "^Export Address Table -- ")
    set(section export_addresses)
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(section export_names)
  elseif(line MATCHES "^[A-Za-z]" AND NOT line MATCHES "^(Name|Ordinal Base|Export Flags|Time|Major|Number in)")
    # Any other heading ends the table being read.
    set(section "")
  elseif(section STREQUAL "import")
    # "<tab>vma<tab>hint  name"; the descriptor lines start with a space.
    if(line MATCHES "^\t[0-9a-f]+\t[ ]*[0-9]+[ ]+([^ \t]+)$")
      list(APPEND imports_${current_dll} "${CMAKE_MATCH_1}")
    endif()
  elseif(section STREQUAL "export_directory")
    if(line MATCHES "^Name[ \t]+[0-9a-fA-F]+ (.+)$")
      set(dll_name "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Time/Date stamp[ \t]+([0-9a-fA-F]+)")
      math(EXPR export_timestamp "0x${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Ordinal Base[ \t]+([0-9]+)")
      set(ordinal_base "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Table Addresses")
      set(section "")
    elseif(line MATCHES "^[ \t]+Export Address Table[ \t]+([0-9a-fA-F]+)")
      math(EXPR address_count "0x${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]+\\[Name Pointer/Ordinal\\] Table[ \t]+([0-9a-fA-F]+)")
      math(EXPR name_count "0x${CMAKE_MATCH_1}")
    endif()
  elseif(section STREQUAL "export_addresses")
    if(line MATCHES "Export RVA")
      math(EXPR export_rvas "${export_rvas} + 1")
    elseif(line MATCHES "Forwarder RVA")
      math(EXPR export_forwarders "${export_forwarders} + 1")
    endif()
  elseif(section STREQUAL "export_names")
    # "[index] name": the index into the export address table, so the
    # name's ordinal is the ordinal base plus the index.
    if(line MATCHES "^[ \t]+\\[[ \t]*([0-9]+)\\][ \t]+(.+)$")
      list(APPEND name_indices "${CMAKE_MATCH_1}")
      list(APPEND names "${CMAKE_MATCH_2}")
    endif()
  endif()
endforeach()

if(NOT format STREQUAL "pei-x86-64")
  fail("file format is '${format}', not pei-x86-64 (a Windows x86-64 image)")
endif()

# Two builds of the same sources give the same bytes: no time in the headers.
if(NOT header_timestamp EQUAL 0)
  fail("the COFF header carries a timestamp (${header_timestamp}), not 0")
endif()
if(NOT export_timestamp STREQUAL "" AND NOT export_timestamp EQUAL 0)
  fail("the export directory carries a timestamp (${export_timestamp}), not 0")
endif()

# Imports: Windows' own DLLs, nothing else.
if(NOT DEFINED SYSTEM_DLLS OR SYSTEM_DLLS STREQUAL "")
  set(SYSTEM_DLLS "kernel32\\.dll")
endif()
set(c_runtime_dlls "")
foreach(dll IN LISTS imported_dlls)
  string(TOLOWER "${dll}" lower)
  if(lower STREQUAL "kernel32.dll" OR lower MATCHES "^(${SYSTEM_DLLS})$")
    continue()
  elseif(lower MATCHES "^(${C_RUNTIME})$")
    list(APPEND c_runtime_dlls "${dll}")
  else()
    fail("imports from ${dll}, which is not one of Windows' own DLLs")
  endif()
endforeach()
if(NOT c_runtime_dlls)
  fail("imports nothing from the C runtime (${C_RUNTIME}); imported: ${imported_dlls}")
endif()

if(DEFINED IMAGE_VERSION AND NOT image_version STREQUAL IMAGE_VERSION)
  fail("the image version is ${image_version}, not ${IMAGE_VERSION}")
endif()

if(KIND STREQUAL "module")
  if(NOT dll_name STREQUAL "kavendil.dll")
    fail("the export directory names the DLL '${dll_name}', not kavendil.dll")
  endif()
  if(NOT ordinal_base STREQUAL "1")
    fail("the ordinal base is '${ordinal_base}', not 1")
  endif()
  list(LENGTH expected_exports expected_count)
  if(NOT address_count EQUAL expected_count OR NOT name_count EQUAL expected_count)
    fail("${address_count} export addresses and ${name_count} names, not ${expected_count} each")
  endif()
  if(NOT export_rvas EQUAL expected_count OR export_forwarders GREATER 0)
    fail("${export_rvas} exports are code in the module and ${export_forwarders} forwarded")
  endif()
  list(LENGTH names found_count)
  if(NOT found_count EQUAL expected_count)
    fail("${found_count} exported names (${names}), not ${expected_count}")
  endif()
  set(ordinal 1)
  foreach(name IN LISTS expected_exports)
    list(FIND names "${name}" at)
    if(at EQUAL -1)
      fail("${name} is not exported by that exact name")
    else()
      list(GET name_indices ${at} index)
      math(EXPR found_ordinal "${ordinal_base} + ${index}")
      if(NOT found_ordinal EQUAL ordinal)
        fail("${name} has ordinal ${found_ordinal}, not ${ordinal}")
      endif()
    endif()
    math(EXPR ordinal "${ordinal} + 1")
  endforeach()
  foreach(name IN LISTS names)
    if(NOT name IN_LIST expected_exports)
      fail("exports '${name}', which is not one of the five routines")
    endif()
  endforeach()

  # The import table: pow from msvcrt.dll, and nothing else, so that no
  # other code than the routines' own can run in the module.
  set(pow_from "")
  foreach(dll IN LISTS imported_dlls)
    string(TOLOWER "${dll}" lower)
    if(NOT lower STREQUAL "msvcrt.dll")
      fail("imports from ${dll}: the module imports from msvcrt.dll only")
    else()
      if(NOT imports_${dll} STREQUAL "pow")
        fail("imports ${imports_${dll}} from ${dll}: pow is the only import")
      endif()
      if("pow" IN_LIST imports_${dll})
        set(pow_from "${dll}")
      endif()
    endif()
  endforeach()
  if(NOT pow_from)
    fail("pow is not imported from msvcrt.dll: the module carries a pow of its own")
  endif()

  # Nothing runs at load but the module's own entry point: no thread-local
  # storage (whose callbacks run before it), no table of constructors.
  if(NOT tls_size EQUAL 0)
    fail("it has a TLS directory (${tls_size} bytes)")
  endif()
  foreach(name .tls .CRT .ctors .dtors .init_array)
    if(name IN_LIST sections)
      fail("it has a ${name} section, a C runtime's start-up table")
    endif()
  endforeach()
  if(NOT entry_point GREATER 0)
    fail("it has no entry point")
  endif()

  # The linker merges constructor tables into .text, so they are looked for
  # among the symbols the debug file keeps: GCC's static initialisation
  # functions and the object files' table sections.
  if(DEFINED DEBUG_FILE)
    execute_process(COMMAND ${OBJDUMP} -t ${DEBUG_FILE} OUTPUT_VARIABLE symbols
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT symbols MATCHES "XT48IF_PUGVISC")
      fail("cannot read the symbols of ${DEBUG_FILE}")
    endif()
    string(REGEX MATCHALL "[^ \t\n]*(_GLOBAL__sub_[ID]_[^ \t\n]*| \\.ctors| \\.dtors| \\.init_array)"
                 constructors "${symbols}")
    if(constructors)
      fail("it has static constructors or destructors: ${constructors}")
    endif()
  endif()

  # Stripping rewrites the headers: the checksum must still be the file's.
  pe_checksum(checksum)
  if(NOT checksum EQUAL header_checksum)
    fail("the header's checksum is ${header_checksum}, the file's is ${checksum}")
  endif()

  # Stripped, and pointing at its debug information.
  foreach(name IN LISTS sections)
    if(name MATCHES "^\\.debug")
      fail("it carries debug information (${name}) instead of a separate file")
    endif()
  endforeach()
  file(STRINGS ${IMAGE} debuglink REGEX "^kavendil\\.dll\\.debug$")
  if(NOT ".gnu_debuglink" IN_LIST sections OR NOT debuglink)
    fail("it has no .gnu_debuglink naming kavendil.dll.debug (sections: ${sections})")
  endif()
elseif(NOT KIND STREQUAL "program")
  message(FATAL_ERROR "check_pe_image.cmake: KIND must be module or program, not '${KIND}'")
endif()

stop_if_failed("${IMAGE}")
message(STATUS "${IMAGE}: ${format}, image version ${image_version}, sections ${sections}")
foreach(dll IN LISTS imported_dlls)
  message(STATUS "imports from ${dll}: ${imports_${dll}}")
endforeach()
if(KIND STREQUAL "module")
  set(ordinals "")
  foreach(index IN LISTS name_indices)
    math(EXPR found_ordinal "${ordinal_base} + ${index}")
    list(APPEND ordinals ${found_ordinal})
  endforeach()
  message(STATUS "exports ${names} (ordinals ${ordinals}); pow from ${pow_from}")
endif()
