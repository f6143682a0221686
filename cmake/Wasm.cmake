# The WebAssembly build: kavendil.wasm from the module's own sources, the
# JavaScript package over it, the web page, and their tests.
include(cmake/CompilerOptions.cmake)
include(cmake/WasmModule.cmake)

add_executable(kavendil ${KAVENDIL_MODULE_SOURCES})
target_include_directories(kavendil PRIVATE include ${KAVENDIL_GENERATED_INCLUDE_DIR}
                                            ${KAVENDIL_MODULE_PRIVATE_INCLUDE_DIRS})
target_compile_definitions(kavendil PRIVATE KAVENDIL_BUILDING)
# -O2 and no SIMD: scalar IEEE double arithmetic in the source's order; the
# module test checks that no fused or relaxed instruction appears.
target_compile_options(kavendil PRIVATE -O2 -mno-simd128)
target_link_options(kavendil PRIVATE -O2)
kavendil_exact_arithmetic(kavendil)
kavendil_warnings(kavendil)
kavendil_freestanding_module(kavendil)
kavendil_wasm_module(kavendil ${PROJECT_SOURCE_DIR}/interface/exports.txt)

add_subdirectory(bindings/javascript)
add_subdirectory(web)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/wasm)
endif()
