# Each benchmark program and script in a tiny run (bench/smoke_run.cmake):
# it completes and prints its table. In the quick loop (label quick).
set(smoke ${CMAKE_CURRENT_LIST_DIR}/smoke_run.cmake)
function(kavendil_bench_smoke name expect)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DEXPECT=${expect} "-DCOMMAND=${ARGN}" -P ${smoke})
  set_tests_properties(${name} PROPERTIES LABELS "quick;bench")
endfunction()

if(TARGET kavendil_bench)
  # The shortest time Google Benchmark allows a case; the summary table last.
  kavendil_bench_smoke(bench.exports "threads .wall time." $<TARGET_FILE:kavendil_bench>
                       --benchmark_min_time=0.0001)
  kavendil_bench_smoke(bench.dense_grid "blake2b_of_the_results" $<TARGET_FILE:kavendil_bench_dense_grid>
                       --benchmark_min_time=0.0001)
  find_program(KAVENDIL_VALGRIND valgrind)
  if(KAVENDIL_VALGRIND)
    kavendil_bench_smoke(bench.instructions "viscosity +2 " ${CMAKE_CURRENT_LIST_DIR}/instructions.sh
                         ${PROJECT_BINARY_DIR})
    set_tests_properties(bench.instructions PROPERTIES ENVIRONMENT KAVENDIL_BENCH_PASSES=1)
  else()
    kavendil_skipped_test(bench.instructions "needs valgrind (apt-get install valgrind)")
  endif()
endif()

# The Python scripts, against this build's package (PYTHONPATH), with numpy.
find_package(Python3 COMPONENTS Interpreter)
set(python_missing "needs Python 3 with numpy (apt-get install python3 python3-numpy)")
if(Python3_Interpreter_FOUND)
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import numpy" RESULT_VARIABLE no_numpy OUTPUT_QUIET ERROR_QUIET)
  if(NOT no_numpy)
    set(python_missing "")
  endif()
endif()
foreach(script IN ITEMS python_calls python_vector peers)
  if(python_missing)
    kavendil_skipped_test(bench.${script} "${python_missing}")
    continue()
  endif()
  if(script STREQUAL "python_calls")
    kavendil_bench_smoke(bench.python_calls "one busy thread" ${Python3_EXECUTABLE} -B
                         ${CMAKE_CURRENT_LIST_DIR}/python_calls.py --calls 1000)
  elseif(script STREQUAL "python_vector")
    kavendil_bench_smoke(bench.python_vector "ctypes, kavendil_host +per value" ${Python3_EXECUTABLE} -B
                         ${CMAKE_CURRENT_LIST_DIR}/python_vector.py --n 1000 --repetitions 1)
  else()
    kavendil_bench_smoke(bench.peers "cp +enthalpy +viscosity" ${Python3_EXECUTABLE} -B
                         ${CMAKE_CURRENT_LIST_DIR}/peers.py --n 1000 --loop-n 100)
  endif()
  set_tests_properties(bench.${script} PROPERTIES ENVIRONMENT "PYTHONPATH=${PROJECT_BINARY_DIR}/python")
endforeach()

# kavendil.wasm against this module: needs the wasm preset's build, made by
# another configure (tools/run-all-tests.sh runs this test once both exist).
set(KAVENDIL_WASM_BENCH_BUILD ${PROJECT_SOURCE_DIR}/build/wasm
    CACHE PATH "The wasm preset's build folder, for bench/wasm_vs_native.py")
find_program(KAVENDIL_EMCC emcc)
find_program(KAVENDIL_NODE node)
if(python_missing OR NOT KAVENDIL_EMCC OR NOT KAVENDIL_NODE)
  kavendil_skipped_test(bench.wasm_vs_native "needs emscripten, nodejs and python3 (apt-get install emscripten nodejs python3)")
else()
  add_test(NAME bench.wasm_vs_native
           COMMAND ${CMAKE_COMMAND} "-DEXPECT=results of kavendil.wasm that differ"
                   -DNEEDS=${KAVENDIL_WASM_BENCH_BUILD}/web/kavendil-web/kavendil/kavendil.mjs
                   "-DCOMMAND=${Python3_EXECUTABLE};-B;${CMAKE_CURRENT_LIST_DIR}/wasm_vs_native.py;$<TARGET_FILE:kavendil>;${KAVENDIL_WASM_BENCH_BUILD};--n;1000;--repetitions;1"
                   -P ${smoke})
  set_tests_properties(bench.wasm_vs_native PROPERTIES LABELS "quick;bench;wasm" SKIP_REGULAR_EXPRESSION "SKIPPED: [^ ]+ is missing")
endif()

# The performance page's script in its smoke run (--quick): every section it
# can run with this build, written to a page in the build tree (the Windows
# build's host loop is the windows-x64 preset's own bench.host_loop). About
# half a minute, so label bench alone, outside the quick loop.
if(python_missing)
  kavendil_skipped_test(bench.performance_page "${python_missing}")
elseif(TARGET kavendil_bench)
  # A smoke run's figures mean nothing: the kit's section must have run and
  # printed its table, whether or not this machine met its target just then.
  kavendil_bench_smoke(bench.performance_page "The verification kit +exit (0|1: a target is missed)"
                       ${Python3_EXECUTABLE} -B
                       ${CMAKE_CURRENT_LIST_DIR}/performance_page.py --quick
                       --output ${PROJECT_BINARY_DIR}/performance-smoke.md
                       --default-build ${PROJECT_BINARY_DIR} --bench-build ${PROJECT_BINARY_DIR}
                       --wasm-build ${KAVENDIL_WASM_BENCH_BUILD} --windows-build=)
  set_tests_properties(bench.performance_page PROPERTIES LABELS bench)
endif()
