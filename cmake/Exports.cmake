# Generates the module's export files from interface/exports.txt, one list for
# every platform: a module-definition file (Windows, ordinals in list order)
# and a version script (ELF: the listed names global, all else local).
# The checks of built images read the same list (kavendil_export_names).

# kavendil_export_rows(OUT): the rows of interface/exports.txt in ordinal
#   order, "NAME|LAYOUT|READS_COUNT|PROPERTY|UNIT|MASS_UNIT" each; a row
#   that is not six fields stops CMake.
function(kavendil_export_rows out)
  set(table ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../interface/exports.txt)
  file(STRINGS ${table} lines REGEX "^[^#]")
  set(field " *([^|]*[^| ]) *")
  set(rows "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*) *\\|${field}\\|${field}\\|${field}\\|${field}\\|${field}$")
      message(FATAL_ERROR "${table}: not six fields: '${line}'")
    endif()
    list(APPEND rows
         "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}|${CMAKE_MATCH_4}|${CMAKE_MATCH_5}|${CMAKE_MATCH_6}")
  endforeach()
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# kavendil_export_names(OUT): the names of interface/exports.txt in ordinal order.
function(kavendil_export_names out)
  kavendil_export_rows(rows)
  list(TRANSFORM rows REPLACE "\\|.*" "")
  set(${out} ${rows} PARENT_SCOPE)
endfunction()

function(kavendil_export_files out_def out_map)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/interface/exports.txt)
  kavendil_export_names(names)
  set(def "LIBRARY kavendil.dll\nEXPORTS\n")
  set(map "{\n  global:\n")
  set(ordinal 1)
  foreach(name IN LISTS names)
    string(APPEND def "    ${name} @${ordinal}\n")
    string(APPEND map "    ${name};\n")
    math(EXPR ordinal "${ordinal} + 1")
  endforeach()
  string(APPEND map "  local:\n    *;\n};\n")
  set(def_file ${CMAKE_CURRENT_BINARY_DIR}/kavendil.def)
  set(map_file ${CMAKE_CURRENT_BINARY_DIR}/kavendil.map)
  file(CONFIGURE OUTPUT ${def_file} CONTENT "${def}" @ONLY)
  file(CONFIGURE OUTPUT ${map_file} CONTENT "${map}" @ONLY)
  set(${out_def} ${def_file} PARENT_SCOPE)
  set(${out_map} ${map_file} PARENT_SCOPE)
endfunction()
