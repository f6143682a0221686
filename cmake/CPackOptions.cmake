# Read by cpack once for each generator (CPACK_PROJECT_CONFIG_FILE).
# The archives put each component under the package's top folder, so that
# the debug archive unpacks over the main one; a .deb installs below /.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
