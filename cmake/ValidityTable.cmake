# The one reader of tools/loader/validity.txt, where each correlation holds,
# for the builds that turn it into the evaluator's, the Python package's and
# the JavaScript package's tables.
#   kavendil_validity_rows(OUT): one row a line of the table,
#     "EXPORT|N2_LOW|N2_HIGH|O2_LOW|O2_HIGH|WHAT"; a line that is not an
#     export of interface/exports.txt and four temperatures stops CMake.
#   kavendil_validity_fields(ROW): sets validity_export, validity_n2_low,
#     validity_n2_high, validity_o2_low, validity_o2_high, validity_what.
function(kavendil_validity_rows out)
  set(top ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  set(table ${top}/tools/loader/validity.txt)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  endif()
  include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Exports.cmake)
  kavendil_export_names(exports)
  file(STRINGS ${table} lines REGEX "^[^#]")
  set(n "([0-9]+|[0-9]+\\.[0-9]+)")
  set(rows "")
  foreach(line IN LISTS lines)
    set(name "")
    if(line MATCHES "^([A-Z0-9_]+) ${n} ${n} ${n} ${n} ([a-z ]+)$")
      set(name ${CMAKE_MATCH_1})
    endif()
    if(NOT name IN_LIST exports)
      message(FATAL_ERROR "${table}: not an export and four temperatures: '${line}'")
    endif()
    list(APPEND rows
         "${name}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}|${CMAKE_MATCH_4}|${CMAKE_MATCH_5}|${CMAKE_MATCH_6}")
  endforeach()
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

macro(kavendil_validity_fields row)
  string(REPLACE "|" ";" _kavendil_fields "${row}")
  list(GET _kavendil_fields 0 validity_export)
  list(GET _kavendil_fields 1 validity_n2_low)
  list(GET _kavendil_fields 2 validity_n2_high)
  list(GET _kavendil_fields 3 validity_o2_low)
  list(GET _kavendil_fields 4 validity_o2_high)
  list(GET _kavendil_fields 5 validity_what)
endmacro()
