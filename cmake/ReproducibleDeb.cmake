# CPack post-build step (CPACK_POST_BUILD_SCRIPTS): writes every .deb that
# CPack made again with dpkg-deb, the same bytes from any build folder:
# the control and data members as dpkg-deb --build writes them (entries in
# sorted order, owner root), every entry and the ar members with the time
# CPACK_KAVENDIL_SOURCE_DATE_EPOCH, gzip without a time stamp. The files,
# their modes and the control fields stay as CPack made them. Without
# dpkg-deb the packages stay as they are and the message says so.
cmake_minimum_required(VERSION 3.25)

set(packages ${CPACK_PACKAGE_FILES})
list(FILTER packages INCLUDE REGEX "\\.deb$")
if(NOT packages)
  return()
endif()
if(NOT CPACK_KAVENDIL_DPKG_DEB OR NOT CPACK_KAVENDIL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(WARNING "kavendil: no dpkg-deb or no SOURCE_DATE_EPOCH: the .deb keeps its build-time mtimes")
  return()
endif()
find_program(touch_program touch REQUIRED)

foreach(package IN LISTS packages)
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${CPACK_KAVENDIL_DPKG_DEB} --raw-extract ${package} ${tree} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --raw-extract ${package} failed")
  endif()
  # One time for every entry, links and folders included.
  execute_process(COMMAND find ${tree} -exec ${touch_program} -h -d @${CPACK_KAVENDIL_SOURCE_DATE_EPOCH} {} +
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "setting the times in ${tree} failed")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CPACK_KAVENDIL_SOURCE_DATE_EPOCH}
            ${CPACK_KAVENDIL_DPKG_DEB} --root-owner-group -Zgzip -z9 --build ${tree} ${package}.new
    RESULT_VARIABLE rc
    OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --build ${tree} failed")
  endif()
  file(RENAME ${package}.new ${package})
  file(REMOVE_RECURSE ${tree})
  message(STATUS "kavendil: ${package} written reproducibly")
endforeach()
