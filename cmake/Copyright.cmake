# kavendil_copyright_file(OUT): writes the package's copyright file in
# Debian's machine-readable format
# (https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/) from
# LICENSE (MIT, "Expat" in that format) and, where the evaluator compiles
# third-party code in, from THIRD-PARTY-NOTICES.md.

# Lines as a field's continuation: each starts with a space, an empty one is
# a lone "."; leading and trailing empty lines are dropped.
function(kavendil_continuation_lines lines out)
  set(text "")
  set(pending_empty "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" stripped)
    if(stripped STREQUAL "")
      if(text)
        string(APPEND pending_empty "\n .")
      endif()
    else()
      string(APPEND text "${pending_empty}\n ${line}")
      set(pending_empty "")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The holders named on "Copyright ..." lines, "(c)" left out.
function(kavendil_copyright_holders lines out)
  set(holders "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*Copyright[ \t]+(\\([cC]\\)[ \t]+)?(.*)$")
      list(APPEND holders "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${holders}" PARENT_SCOPE)
endfunction()

function(kavendil_copyright_file out)
  set(license_file ${PROJECT_SOURCE_DIR}/LICENSE)
  set(notices_file ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license_file})
  file(STRINGS ${license_file} license_lines)
  kavendil_copyright_holders("${license_lines}" holders)
  if(NOT holders)
    message(FATAL_ERROR "${license_file} names no copyright holder")
  endif()
  # The license's terms: what follows its title and copyright lines.
  list(FIND license_lines "Permission is hereby granted, free of charge, to any person obtaining a copy"
       terms_start)
  if(terms_start LESS 0)
    message(FATAL_ERROR "${license_file} is not the MIT license text")
  endif()
  list(SUBLIST license_lines ${terms_start} -1 terms)
  kavendil_continuation_lines("${terms}" license_text)
  list(JOIN holders "\n " holder_text)

  set(text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
  string(APPEND text "Upstream-Name: ${PROJECT_NAME}\n\n")
  string(APPEND text "Files: *\nCopyright: ${holder_text}\nLicense: Expat\n\n")
  if(EXISTS ${notices_file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${notices_file})
    file(STRINGS ${notices_file} notice_lines)
    kavendil_copyright_holders("${notice_lines}" notice_holders)
    kavendil_continuation_lines("${notice_lines}" notice_text)
    list(PREPEND notice_holders ${holders})
    list(JOIN notice_holders "\n " notice_holder_text)
    string(APPEND text "Files: usr/bin/kavendil-eval\nCopyright: ${notice_holder_text}\n")
    string(APPEND text "License: Expat and BSD-3-Clause\n")
    string(APPEND text "Comment: kavendil-eval has CLI11, its command-line parser, compiled in.\n\n")
    string(APPEND text "License: BSD-3-Clause${notice_text}\n\n")
  endif()
  string(APPEND text "License: Expat${license_text}\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()
