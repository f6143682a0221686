# Generates the module's export files from interface/exports.txt, one list for
# every platform: a module-definition file (Windows, ordinals in list order)
# and a version script (ELF: the listed names global, all else local).
# The checks of built images read the same list (kavendil_export_names).

# kavendil_export_names(OUT): the names of interface/exports.txt in ordinal order.
function(kavendil_export_names out)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../interface/exports.txt names REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
  set(${out} ${names} PARENT_SCOPE)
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
