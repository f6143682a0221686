# The module as a standalone WebAssembly file, kavendil.wasm: the five
# exports and the memory, no imports. Any WebAssembly host (Node, a browser,
# wasmtime) instantiates it with an empty import object.
#
# pow comes from emscripten's libc (musl's) and is compiled into the module.
# The module allocates nothing: it has no heap, only a small stack for the
# C library. A host that needs room for its vectors grows the memory and uses
# the pages it added, which no export ever touches.
find_program(KAVENDIL_WASM_METADCE wasm-metadce REQUIRED)

# kavendil_wasm_module(TARGET EXPORTS_FILE NAME...): TARGET as such a module
# that exports the memory and the C functions NAME..., relinked when
# EXPORTS_FILE (where the names come from) changes.
function(kavendil_wasm_module target exports_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${exports_file})
  set(names ${ARGN})
  # emcc's list of exported C functions, and the graph of roots that
  # wasm-metadce keeps: the memory and the names. It drops what emcc adds
  # for its own JavaScript glue (stack helpers, _initialize, errno, the
  # function table), which nothing here calls.
  set(exported "")
  set(graph "[\n  {\"name\": \"memory\", \"root\": true, \"export\": \"memory\"}")
  foreach(name IN LISTS names)
    list(APPEND exported _${name})
    string(APPEND graph ",\n  {\"name\": \"${name}\", \"root\": true, \"export\": \"${name}\"}")
  endforeach()
  string(APPEND graph "\n]\n")
  set(graph_file ${CMAKE_CURRENT_BINARY_DIR}/${target}-wasm-roots.json)
  file(CONFIGURE OUTPUT ${graph_file} CONTENT "${graph}" @ONLY)
  list(JOIN exported "," exported)

  set_target_properties(${target} PROPERTIES SUFFIX ".wasm" LINK_DEPENDS ${exports_file})
  target_link_options(
    ${target}
    PRIVATE
    -sSTANDALONE_WASM
    --no-entry
    "-sEXPORTED_FUNCTIONS=${exported}"
    -sTOTAL_STACK=65536
    -sINITIAL_MEMORY=131072
    -sALLOW_MEMORY_GROWTH=1
    -sMAXIMUM_MEMORY=2147483648
    -sFILESYSTEM=0)
  add_custom_command(
    TARGET ${target}
    POST_BUILD
    COMMAND ${KAVENDIL_WASM_METADCE} $<TARGET_FILE:${target}> --graph-file ${graph_file} -o
            $<TARGET_FILE:${target}>
    COMMENT "${target}.wasm: keeping the memory and the exports"
    VERBATIM)
endfunction()
