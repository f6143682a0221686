# The WebAssembly build: kavendil.wasm from the module's own sources, the
# JavaScript package over it, the web page, and their tests.
include(cmake/CompilerOptions.cmake)
include(cmake/WasmModule.cmake)

# The module's code, compiled twice from the same sources and flags:
# kavendil_code for the programs that link it into their own
# (kavendil-host.wasm), kavendil_standalone_code for kavendil.wasm, whose
# exports trap on a result cell inside the module's own static data
# (interface/interface_routines.cpp).
# -O2 and no SIMD: scalar IEEE double arithmetic in the source's order; the
# module test checks that no fused or relaxed instruction appears.
set(wasm_compile_options -O2 -mno-simd128)
foreach(code kavendil_code kavendil_standalone_code)
  add_library(${code} OBJECT ${KAVENDIL_MODULE_SOURCES})
  target_include_directories(${code} PRIVATE include ${KAVENDIL_GENERATED_INCLUDE_DIR}
                                             ${KAVENDIL_MODULE_PRIVATE_INCLUDE_DIRS})
  target_compile_definitions(${code} PRIVATE KAVENDIL_BUILDING)
  target_compile_options(${code} PRIVATE ${wasm_compile_options})
  # Linear memory has no read-only pages: any address a raw call forms from Y
  # and IOUT can be written. So the module's coefficients must not live there.
  # Every table read folds to an immediate (f64.const) once the one loop over
  # the table rows, the enthalpy's over at most two components, is peeled
  # whole; the peeled code does the same operations in the same order.
  # tests/wasm/kavendil.test.mjs writes over that memory and checks the results.
  target_compile_options(${code} PRIVATE "SHELL:-mllvm -unroll-force-peel-count=2")
  kavendil_exact_arithmetic(${code})
  kavendil_warnings(${code})
  kavendil_freestanding_module(${code})
endforeach()
target_compile_definitions(kavendil_standalone_code PRIVATE KAVENDIL_STANDALONE_WASM)

kavendil_export_names(export_names)
add_executable(kavendil $<TARGET_OBJECTS:kavendil_standalone_code>)
target_link_options(kavendil PRIVATE -O2)
kavendil_exact_arithmetic(kavendil)
kavendil_freestanding_module(kavendil)
kavendil_wasm_module(kavendil ${PROJECT_SOURCE_DIR}/interface/exports.txt ${export_names})

# The JavaScript package's functions of values: the host library and the
# module's code in one instance (bindings/javascript/host_calls.c), whose
# exports are the memory and the kvjs_ functions.
set(KAVENDIL_HOST_WASM_EXPORTS
    kvjs_scratch
    kvjs_evaluate
    kvjs_message
    kvjs_report_outside
    kvjs_report_first_outside
    kvjs_range_text
    kvjs_validity
    kvjs_validity_phase
    kvjs_outside_range
    kvjs_temperatures
    kvjs_temperature_at
    kvjs_number
    kvjs_max_text
    kvjs_verify
    kvjs_verification_text
    kvjs_verification_figure)
add_executable(kavendil-host $<TARGET_OBJECTS:kavendil_code> bindings/javascript/host_calls.c)
target_link_libraries(kavendil-host PRIVATE kavendil_host)
target_compile_options(kavendil-host PRIVATE ${wasm_compile_options})
target_link_options(kavendil-host PRIVATE -O2)
kavendil_exact_arithmetic(kavendil-host)
kavendil_warnings(kavendil-host)
kavendil_freestanding_module(kavendil-host)
kavendil_wasm_module(kavendil-host ${PROJECT_SOURCE_DIR}/interface/exports.txt ${KAVENDIL_HOST_WASM_EXPORTS})

add_subdirectory(bindings/javascript)
add_subdirectory(web)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/wasm)
endif()
