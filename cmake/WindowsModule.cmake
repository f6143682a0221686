# kavendil.dll as released. Every Windows build gives it a version resource
# and the PE image version; MinGW-w64 builds besides:
#
#   - no C runtime start-up: linked with -nostdlib and an entry point of its
#     own (interface/dll_entry.cpp) that returns success and does nothing, so
#     nothing runs at load, no TLS directory, no constructors, no allocation;
#   - imports exactly one function, pow, from msvcrt.dll, through an import
#     library made from interface/c_runtime_imports.def;
#   - stripped, its debug information in kavendil.dll.debug beside it, found
#     through a .gnu_debuglink section;
#   - kavendil.lib, an MSVC-format import library made from the same
#     module-definition file as the DLL's exports.
# The timestamps and paths that would make two builds differ are removed for
# every image in CompilerOptions.cmake.

# kavendil_version_resource(TARGET FILE_TYPE DESCRIPTION): gives a Windows
# image a VERSIONINFO resource from the project's version, the copyright line
# of LICENSE, and the image's file name. FILE_TYPE is VFT_DLL or VFT_APP.
function(kavendil_version_resource target file_type description)
  if(NOT WIN32)
    return()
  endif()
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright REGEX "^Copyright " LIMIT_COUNT 1)
  string(REGEX REPLACE "^Copyright (\\([cC]\\) )?[0-9 ,-]+" "" holder "${copyright}")
  set(KAVENDIL_COPYRIGHT "${copyright}")
  set(KAVENDIL_COPYRIGHT_HOLDER "${holder}")
  set(KAVENDIL_RC_FILE_TYPE ${file_type})
  set(KAVENDIL_RC_DESCRIPTION "${description}")
  set(KAVENDIL_RC_INTERNAL_NAME ${target})
  if(file_type STREQUAL "VFT_DLL")
    set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
  else()
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(KAVENDIL_RC_FILE_NAME ${target}${suffix})
  set(rc_file ${PROJECT_BINARY_DIR}/version-resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc_file} @ONLY)
  # A library of its own, so that none of the image's compiler options
  # reaches the resource compiler.
  add_library(${target}_versioninfo OBJECT ${rc_file})
  set_target_properties(${target}_versioninfo PROPERTIES KAVENDIL_DESCRIPTION "${description}")
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_versioninfo>)
endfunction()

function(kavendil_windows_module target def_file)
  kavendil_version_resource(${target} VFT_DLL "${PROJECT_DESCRIPTION}")
  # CMake passes VERSION to the linker as the PE image version
  # (MinGW: --major-image-version, --minor-image-version; MSVC: /version).
  set_target_properties(${target} PROPERTIES VERSION
                                             ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  if(NOT MINGW)
    return()
  endif()

  # The one function taken from the system.
  if(NOT CMAKE_DLLTOOL)
    message(FATAL_ERROR "kavendil: no dlltool for the target (CMAKE_DLLTOOL)")
  endif()
  set(c_runtime_def ${PROJECT_SOURCE_DIR}/interface/c_runtime_imports.def)
  set(c_runtime_lib ${PROJECT_BINARY_DIR}/libkavendil_c_runtime.a)
  # dlltool names its symbols after the output path: a relative one keeps the
  # build folder out of the module's symbols.
  add_custom_command(
    OUTPUT ${c_runtime_lib}
    COMMAND ${CMAKE_DLLTOOL} -d ${c_runtime_def} -l libkavendil_c_runtime.a
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DEPENDS ${c_runtime_def}
    COMMENT "Import library for the C runtime's pow"
    VERBATIM)
  add_custom_target(kavendil_c_runtime_imports DEPENDS ${c_runtime_lib})
  add_dependencies(${target} kavendil_c_runtime_imports)

  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/interface/dll_entry.cpp)

  target_link_options(${target} PRIVATE -nostdlib "LINKER:--entry=kavendil_dll_entry")
  target_link_libraries(${target} PRIVATE ${c_runtime_lib})

  # Debug information, compiled in (it changes no code) and then moved to
  # kavendil.dll.debug: the shipped DLL carries only the file's name and
  # checksum, which gdb follows to the file beside it. objcopy rewrites the
  # PE header, with a valid checksum, and a timestamp that SOURCE_DATE_EPOCH
  # keeps at zero, as the linker wrote it.
  if(CMAKE_OBJCOPY)
    target_compile_options(${target} PRIVATE -g)
    set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
    add_custom_command(
      TARGET ${target}
      POST_BUILD
      COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
      COMMAND ${objcopy} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
              $<TARGET_FILE:${target}>
      COMMENT "Moving the debug information of kavendil.dll to kavendil.dll.debug"
      VERBATIM)
    set(KAVENDIL_DEBUG_FILE $<TARGET_FILE:${target}>.debug PARENT_SCOPE)
  else()
    message(WARNING "kavendil: no objcopy for the target: kavendil.dll is not stripped")
  endif()

  # kavendil.lib for hosts that link with MSVC (link.exe or lld-link).
  find_program(KAVENDIL_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14
               DOC "llvm-dlltool, which writes the MSVC-format import library kavendil.lib")
  if(KAVENDIL_LLVM_DLLTOOL)
    set(msvc_lib ${PROJECT_BINARY_DIR}/kavendil.lib)
    add_custom_command(
      OUTPUT ${msvc_lib}
      COMMAND ${KAVENDIL_LLVM_DLLTOOL} -m i386:x86-64 -d ${def_file} -l ${msvc_lib}
      DEPENDS ${def_file}
      COMMENT "MSVC import library kavendil.lib"
      VERBATIM)
    add_custom_target(kavendil_msvc_import_library ALL DEPENDS ${msvc_lib})
    set(KAVENDIL_MSVC_IMPORT_LIBRARY ${msvc_lib} PARENT_SCOPE)
  else()
    message(WARNING "kavendil: no llvm-dlltool (Debian: apt-get install llvm): "
                    "kavendil.lib, the import library for MSVC hosts, is not made")
  endif()
endfunction()
