# Writes validity.mjs, the JavaScript form of tools/loader/validity.txt: the
# temperatures where each correlation holds, per component.
#   cmake -DOUTPUT=validity.mjs -P validity_to_js.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ValidityTable.cmake)
kavendil_validity_rows(rows)
set(entries "")
foreach(row IN LISTS rows)
  kavendil_validity_fields("${row}")
  string(APPEND entries "  ${validity_export}: { nitrogen: [${validity_n2_low}, ${validity_n2_high}], "
         "oxygen: [${validity_o2_low}, ${validity_o2_high}], phase: \"${validity_what}\" },\n")
endforeach()
file(
  WRITE ${OUTPUT}
  "// Generated from tools/loader/validity.txt by the build: where each\n"
  "// correlation holds, in kelvin, per component. The molar mass holds for\n"
  "// any state and is not listed.\n"
  "export const validity = {\n${entries}};\n")
