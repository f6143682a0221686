# What a Windows install tree adds to the common one (Install.cmake):
#   README.md, LICENSE, THIRD-PARTY-NOTICES.md, docs/, examples/
#                             at the top, opened first (Install.cmake)
#   bin/kavendil.dll.debug    the module's debug information, beside it for
#                             debuggers; component "debug", which goes into
#                             the debug ZIP, not the main one
#   lib/kavendil.lib          import library for MSVC hosts
#   lib/kavendil.def          the module-definition file both are made from
if(NOT WIN32)
  return()
endif()

install(FILES ${KAVENDIL_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(KAVENDIL_MSVC_IMPORT_LIBRARY)
  install(FILES ${KAVENDIL_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(KAVENDIL_DEBUG_FILE)
  install(FILES ${KAVENDIL_DEBUG_FILE} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT debug)
endif()
