# The oldest glibc a shipped ELF file loads on. The module binds pow at the
# oldest version each architecture has (interface/c_runtime_pow.h), so it
# loads on every glibc since 2.17, the floor of everything shipped. The
# wheel's scripts get it as --glibc-floor (bindings/python/Wheels.cmake,
# tests/python/CMakeLists.txt).
set(KAVENDIL_GLIBC_FLOOR 2.17)

# kavendil_glibc_needed(OUT READELF FILE): the newest glibc symbol version
# that FILE needs, as `readelf -V` lists it (KAVENDIL_GLIBC_FLOOR when it
# needs none newer).
function(kavendil_glibc_needed out readelf file)
  execute_process(
    COMMAND "${readelf}" -V -W "${file}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE text
    ERROR_VARIABLE text)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${readelf} -V ${file} failed:\n${text}")
  endif()
  set(needed ${KAVENDIL_GLIBC_FLOOR})
  string(REGEX MATCHALL "GLIBC_[0-9]+\\.[0-9]+(\\.[0-9]+)?" versions "${text}")
  foreach(version IN LISTS versions)
    string(REPLACE "GLIBC_" "" version "${version}")
    if(version VERSION_GREATER needed)
      set(needed ${version})
    endif()
  endforeach()
  set(${out} ${needed} PARENT_SCOPE)
endfunction()
