# Writes validity.mjs, the JavaScript form of tools/loader/validity.txt: the
# temperatures where each correlation holds, per component.
#   cmake -DINPUT=validity.txt -DOUTPUT=validity.mjs -P validity_to_js.cmake
file(STRINGS ${INPUT} lines)
set(entries "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([A-Z0-9_]+) ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+) (.+)$")
    message(FATAL_ERROR "${INPUT}: malformed line: ${line}")
  endif()
  string(
    APPEND
    entries
    "  ${CMAKE_MATCH_1}: { nitrogen: [${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}], oxygen: [${CMAKE_MATCH_4}, ${CMAKE_MATCH_5}], phase: \"${CMAKE_MATCH_6}\" },\n"
  )
endforeach()
file(
  WRITE ${OUTPUT}
  "// Generated from tools/loader/validity.txt by the build: where each\n"
  "// correlation holds, in kelvin, per component. The molar mass holds for\n"
  "// any state and is not listed.\n"
  "export const validity = {\n${entries}};\n")
