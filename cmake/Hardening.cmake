# The programs shipped beside the module (the evaluator, the Python
# package's compiled loop, the host library kavendil_host.so) are built the way Debian builds its own
# (dpkg-buildflags): stack protector, FORTIFY_SOURCE in optimised builds,
# control-flow protection, position-independent code, full RELRO with
# immediate binding and a stack that is not executable; each is shipped
# stripped, its debug information in a file of its own under
# debug-programs/<target>/.build-id, installed with the module's (component
# `debug`). None of this touches arithmetic: the property code and its
# floating-point options are the module's alone. Instrumented builds keep
# their own flags.
# kavendil_hardened_code(TARGET): the compile options of a hardened
# program, for a static library linked into one (its objects must carry the
# control-flow-protection note too, or the program loses it).
function(kavendil_hardened_code target)
  if(WIN32 OR APPLE OR KAVENDIL_INSTRUMENTED)
    return()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fstack-protector-strong -fstack-clash-protection)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE$<SEMICOLON>-D_FORTIFY_SOURCE=2>)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    target_compile_options(${target} PRIVATE -fcf-protection=full)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    target_compile_options(${target} PRIVATE -mbranch-protection=standard)
  endif()
endfunction()

function(kavendil_hardened_program target)
  if(WIN32 OR APPLE OR KAVENDIL_INSTRUMENTED)
    return()
  endif()
  kavendil_hardened_code(${target})
  target_link_options(${target} PRIVATE "LINKER:-z,relro,-z,now" "LINKER:-z,noexecstack" "LINKER:--build-id=sha1")
  # A loadable library needs no C start files, and without them (Debian's
  # carry no control-flow-protection note) the linker keeps the note, as in
  # kavendil.so. A program cannot do without them: like Debian's own
  # programs it has every protection but that note.
  get_target_property(type ${target} TYPE)
  if(type MATCHES "^(MODULE|SHARED)_LIBRARY$")
    target_link_options(${target} PRIVATE -nostartfiles)
  endif()

  target_compile_options(${target} PRIVATE -g)
  set(debug_dir ${PROJECT_BINARY_DIR}/debug-programs/${target})
  add_custom_command(
    TARGET ${target}
    POST_BUILD
    COMMAND
      ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DOBJCOPY=${CMAKE_OBJCOPY} -DREADELF=${CMAKE_READELF}
      -DBUILD_ID_DIR=${debug_dir} -P ${PROJECT_SOURCE_DIR}/cmake/SplitDebugInfo.cmake
    COMMENT "Moving ${target}'s debug information into $<TARGET_FILE_NAME:${target}>.debug"
    VERBATIM)
  set_property(
    TARGET ${target}
    APPEND
    PROPERTY ADDITIONAL_CLEAN_FILES $<TARGET_FILE:${target}>.debug ${debug_dir})
  install(
    DIRECTORY ${debug_dir}/
    DESTINATION lib/debug
    COMPONENT debug)
endfunction()
