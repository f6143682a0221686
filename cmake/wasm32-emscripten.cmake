# Toolchain for the WebAssembly module: emscripten's own CMake platform file,
# found beside emcc (Debian: /usr/share/emscripten; emsdk: its upstream tree).
find_program(KAVENDIL_EMCC emcc REQUIRED)
file(REAL_PATH ${KAVENDIL_EMCC} emcc_real)
get_filename_component(emscripten_root ${emcc_real} DIRECTORY)
if(NOT EXISTS ${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
  set(emscripten_root /usr/share/emscripten)
endif()
include(${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)

# Debian's emscripten runs its JavaScript optimiser under node and imports
# acorn from /usr/share/nodejs, a folder only Debian's own node searches. Every
# compile and link runs with that folder on NODE_PATH, so that any node works.
if(EXISTS /usr/share/nodejs/acorn)
  set(ENV{NODE_PATH} /usr/share/nodejs)
  foreach(lang C CXX)
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
    set(CMAKE_${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  endforeach()
endif()
