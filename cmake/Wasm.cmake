# The WebAssembly build: kavendil.wasm from the module's own sources, the
# JavaScript package over it, the web page, and their tests.
include(cmake/CompilerOptions.cmake)
include(cmake/WasmModule.cmake)

# The module's code, compiled once: kavendil.wasm and kavendil-loops.wasm
# link the same object files.
add_library(kavendil_code OBJECT ${KAVENDIL_MODULE_SOURCES})
target_include_directories(kavendil_code PRIVATE include ${KAVENDIL_GENERATED_INCLUDE_DIR}
                                                 ${KAVENDIL_MODULE_PRIVATE_INCLUDE_DIRS})
target_compile_definitions(kavendil_code PRIVATE KAVENDIL_BUILDING)
# -O2 and no SIMD: scalar IEEE double arithmetic in the source's order; the
# module test checks that no fused or relaxed instruction appears.
set(wasm_compile_options -O2 -mno-simd128)
target_compile_options(kavendil_code PRIVATE ${wasm_compile_options})
kavendil_exact_arithmetic(kavendil_code)
kavendil_warnings(kavendil_code)
kavendil_freestanding_module(kavendil_code)

kavendil_export_names(export_names)
add_executable(kavendil $<TARGET_OBJECTS:kavendil_code>)
target_link_options(kavendil PRIVATE -O2)
kavendil_exact_arithmetic(kavendil)
kavendil_freestanding_module(kavendil)
kavendil_wasm_module(kavendil ${PROJECT_SOURCE_DIR}/interface/exports.txt ${export_names})

# The JavaScript package's typed-array loops with the module's code in one
# instance (bindings/javascript/loops.c). Its exports: the memory and
# loop_<export> for each export that takes a temperature.
set(loop_names ${export_names})
list(REMOVE_ITEM loop_names XT48IF_PUAVMOLW)
list(TRANSFORM loop_names PREPEND loop_)
set(KAVENDIL_LOOP_EXPORTS ${loop_names})
add_executable(kavendil-loops $<TARGET_OBJECTS:kavendil_code> bindings/javascript/loops.c)
target_include_directories(kavendil-loops PRIVATE include ${KAVENDIL_GENERATED_INCLUDE_DIR})
target_compile_options(kavendil-loops PRIVATE ${wasm_compile_options})
target_link_options(kavendil-loops PRIVATE -O2)
kavendil_exact_arithmetic(kavendil-loops)
kavendil_warnings(kavendil-loops)
kavendil_freestanding_module(kavendil-loops)
kavendil_wasm_module(kavendil-loops ${PROJECT_SOURCE_DIR}/interface/exports.txt ${loop_names})

add_subdirectory(bindings/javascript)
add_subdirectory(web)

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/wasm)
endif()
