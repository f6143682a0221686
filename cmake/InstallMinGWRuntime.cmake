# Run at install time (MinGW builds): copies into the installed bin folder
# the compiler's runtime DLLs that the installed programs import, directly or
# through one another, so that kavendil-eval.exe starts on a machine without
# MinGW. Nothing is copied when the programs are linked statically. The
# module itself imports only system DLLs.
# Set before this script runs: kavendil_objdump, kavendil_runtime_dlls (full
# paths of the DLLs the compiler offers), kavendil_bindir.
cmake_policy(VERSION 3.25)
set(bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${kavendil_bindir}")
file(GLOB pending "${bin}/*.exe")
set(copied)
while(pending)
  list(POP_FRONT pending file)
  execute_process(COMMAND "${kavendil_objdump}" -p "${file}" OUTPUT_VARIABLE headers
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the imports of ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
  foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" name "${import}")
    string(STRIP "${name}" name)
    foreach(dll IN LISTS kavendil_runtime_dlls)
      get_filename_component(dll_name "${dll}" NAME)
      if(dll_name STREQUAL name AND NOT dll_name IN_LIST copied)
        message(STATUS "Installing: ${bin}/${dll_name} (runtime of ${file})")
        file(COPY "${dll}" DESTINATION "${bin}")
        list(APPEND copied ${dll_name})
        list(APPEND pending "${bin}/${dll_name}")
      endif()
    endforeach()
  endforeach()
endwhile()
