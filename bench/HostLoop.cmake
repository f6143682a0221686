# kavendil_bench_host_loop (host_loop.c): the shared host library's loop
# against a plain C loop over the export. It needs no Google Benchmark, so
# every build with the shared host library makes it, the Windows one too
# (run there under the build's emulator, Wine), and the tests run it in a
# tiny smoke run (bench/smoke_run.cmake, label quick).
add_executable(kavendil_bench_host_loop ${CMAKE_CURRENT_LIST_DIR}/host_loop.c)
target_link_libraries(kavendil_bench_host_loop PRIVATE kavendil_host_shared)
set_target_properties(kavendil_bench_host_loop PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON
                                                          C_EXTENSIONS OFF)
kavendil_exact_arithmetic(kavendil_bench_host_loop)
kavendil_warnings(kavendil_bench_host_loop)
add_dependencies(kavendil_bench_host_loop kavendil)
if(KAVENDIL_INSTRUMENTED)
  # An instrumented module's UBSan checks want the C++ part of the sanitizer
  # runtime from the program that loads it (cmake/Sanitizers.cmake).
  set_target_properties(kavendil_bench_host_loop PROPERTIES LINKER_LANGUAGE CXX)
endif()

if(BUILD_TESTING)
  set(command $<TARGET_FILE:kavendil_bench_host_loop> $<TARGET_FILE:kavendil> 1000 1 1)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(command ${CMAKE_CROSSCOMPILING_EMULATOR} ${command})
  endif()
  add_test(NAME bench.host_loop
           COMMAND ${CMAKE_COMMAND} "-DEXPECT=viscosity +per value" "-DCOMMAND=${command}" -P
                   ${CMAKE_CURRENT_LIST_DIR}/smoke_run.cmake)
  set_tests_properties(bench.host_loop PROPERTIES LABELS "quick;bench")
endif()
