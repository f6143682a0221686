# CPack post-build step (CPACK_POST_BUILD_SCRIPTS): writes every .tar.gz that
# CPack made again, the same bytes from any build folder: members in sorted
# order, each with the time CPACK_KAVENDIL_SOURCE_DATE_EPOCH, owner and
# group 0 by number, no write permission for group and others, and a gzip
# stream without a time stamp or file name. Needs GNU tar and gzip.
cmake_minimum_required(VERSION 3.25)

set(archives ${CPACK_PACKAGE_FILES})
list(FILTER archives INCLUDE REGEX "\\.tar\\.gz$")
if(NOT archives)
  return()
endif()
find_program(tar_program NAMES gtar tar REQUIRED)
find_program(gzip_program gzip REQUIRED)

foreach(archive IN LISTS archives)
  set(unpacked ${archive}.unpacked)
  file(REMOVE_RECURSE ${unpacked})
  file(MAKE_DIRECTORY ${unpacked})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archive} WORKING_DIRECTORY ${unpacked}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "unpacking ${archive} failed")
  endif()
  file(GLOB members RELATIVE ${unpacked} ${unpacked}/*)
  list(SORT members)
  execute_process(
    COMMAND ${tar_program} --format=gnu --sort=name --mtime=@${CPACK_KAVENDIL_SOURCE_DATE_EPOCH}
            --owner=0 --group=0 --numeric-owner --mode=go-w -cf - ${members}
    COMMAND ${gzip_program} -9 -n
    WORKING_DIRECTORY ${unpacked}
    OUTPUT_FILE ${archive}.new
    RESULTS_VARIABLE results)
  if(NOT results MATCHES "^0;0$")
    message(FATAL_ERROR "packing ${archive} again failed (${results})")
  endif()
  file(RENAME ${archive}.new ${archive})
  file(REMOVE_RECURSE ${unpacked})
  message(STATUS "kavendil: ${archive} written reproducibly")
endforeach()
