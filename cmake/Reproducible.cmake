# Reproducible builds: one commit gives the same bytes whichever folder it is
# checked out and built in. Include it right after project().
#
#   - No build path in any binary or its debug information: the source and
#     build folders are written as "." (file names, __FILE__, DW_AT_comp_dir).
#     Also on the link line, where link-time optimisation compiles again.
#   - The packages' one time stamp: SourceDateEpoch.cmake.
# No code of the project uses __DATE__ or __TIME__.
if(NOT MSVC)
  # The build folder is often inside the source folder: GCC applies the last
  # matching map, Clang the longest prefix, so the build folder comes last.
  set(KAVENDIL_PREFIX_MAP_OPTIONS -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                                  -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${KAVENDIL_PREFIX_MAP_OPTIONS}>")
  add_link_options("$<$<LINK_LANGUAGE:C,CXX>:${KAVENDIL_PREFIX_MAP_OPTIONS}>")
endif()

# Clang's ThinLTO renames the local symbols it promotes after a hash of each
# module, and that hash covers the source file's absolute path; full LTO
# merges the modules without such names. Both inline alike.
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_ID STREQUAL "Clang" AND CMAKE_${lang}_COMPILE_OPTIONS_IPO STREQUAL "-flto=thin")
    set(CMAKE_${lang}_COMPILE_OPTIONS_IPO -flto=full)
  endif()
endforeach()
