# kavendil.wasm (and kavendil-host.wasm) is a standalone module: it imports
# nothing and exports the memory and exactly the names it is built with (for
# kavendil.wasm those of interface/exports.txt); its code holds no fused or
# relaxed multiply-add and no SIMD (scalar IEEE doubles only).
#   cmake -DMODULE=kavendil.wasm -DOBJDUMP=wasm-objdump "-DNAMES=XT48IF_PUAVMOLW;..." -P check_wasm_module.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
get_filename_component(module_name ${MODULE} NAME)

run("wasm-objdump -x" ${OBJDUMP} -x ${MODULE})
set(headers "${output}")
if(headers MATCHES "\nImport\\[")
  string(REGEX MATCH "\nImport\\[[^\n]*(\n - [^\n]*)*" imports "${headers}")
  message(FATAL_ERROR "${module_name} imports something:${imports}")
endif()

string(REGEX MATCH "\nExport\\[[^\n]*(\n - [^\n]*)*" export_section "${headers}")
string(REGEX MATCHALL "-> \"[^\"]+\"" found "${export_section}")
list(TRANSFORM found REPLACE "-> \"([^\"]+)\"" "\\1")
list(SORT found)
set(wanted ${NAMES} memory)
list(SORT wanted)
if(NOT found STREQUAL wanted)
  message(FATAL_ERROR "${module_name} exports\n  ${found}\nnot\n  ${wanted}")
endif()

run("wasm-objdump -d" ${OBJDUMP} -d ${MODULE})
string(REGEX MATCHALL "[^\n]*(fma|fms|madd|nmadd|relaxed|f64x2|f32x4|v128)[^\n]*" suspicious "${output}")
if(suspicious)
  list(JOIN suspicious "\n" suspicious)
  message(FATAL_ERROR "${module_name} holds fused, relaxed or SIMD instructions:\n${suspicious}")
endif()
string(REGEX MATCHALL "f64\\.mul" products "${output}")
list(LENGTH products products)
if(products EQUAL 0)
  message(FATAL_ERROR "no f64.mul in the disassembly: wasm-objdump -d did not show the code")
endif()
message(STATUS "${module_name}: no imports; exports ${found}; ${products} f64.mul, no fused or SIMD code")
