# The Windows ZIPs, from the install tree (InstallWindows.cmake):
#   kavendil-<version>-windows-x64.zip        everything but the debug file
#   kavendil-<version>-windows-x64-debug.zip  bin/kavendil.dll.debug
# Both unpack into the same top folder, so unpacking the debug ZIP over the
# main one puts the debug file beside the DLL, where gdb looks for it.
#
# Reproducible: every file in them gets the time of the source's last commit
# (SourceDateEpoch.cmake), owner 0,
# and the permissions the install rules give; CPack adds them in sorted
# order.
if(NOT WIN32)
  return()
endif()

include(CPackComponent)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Every install component but the debug file goes into the main ZIP.
get_cmake_property(kavendil_components COMPONENTS)
list(REMOVE_ITEM kavendil_components debug)
foreach(component IN LISTS kavendil_components)
  cpack_add_component(${component} GROUP main)
endforeach()
cpack_add_component(debug DISPLAY_NAME "Debug information of kavendil.dll" GROUP debug)
set(CPACK_COMPONENTS_ALL ${kavendil_components} debug)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_ARCHIVE_MAIN_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-debug)

# Fixed times and owners.
set(CPACK_ARCHIVE_UID 0)
set(CPACK_ARCHIVE_GID 0)
