# Makes the Windows ZIPs with CPack, checks what they hold, unpacks the main
# one and runs kavendil-eval.exe from it under the Windows loader (Wine).
#
#   cmake -DCPACK=<cpack> -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch folder>
#         -DSOURCE_DIR=<source tree>
#         -DEMULATOR=<loader command, | between words>
#         -DOBJDUMP=... -DC_RUNTIME=... -DSYSTEM_DLLS=... -DCHECK_PE=<check_pe_image.cmake>
#         [-DPYTHON=<python3> -DCHECK_LINKS=<check_doc_links.py>]
#         -P check_zip.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(CPACK BUILD_DIR WORK_DIR SOURCE_DIR EMULATOR OBJDUMP C_RUNTIME SYSTEM_DLLS CHECK_PE)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run("cpack" ${CPACK} -G ZIP -B ${WORK_DIR} --config ${BUILD_DIR}/CPackConfig.cmake)
set(cpack_output "${output}")


# The entries of a ZIP, without the top folder, files only.
function(zip_files zip out)
  run("listing ${zip}" ${CMAKE_COMMAND} -E tar tf ${zip})
  string(REPLACE "\n" ";" listing "${output}")
  set(files "")
  foreach(entry IN LISTS listing)
    if(entry MATCHES "/$" OR entry STREQUAL "")
      continue()
    endif()
    if(NOT entry MATCHES "^${PACKAGE}/(.+)$")
      message(FATAL_ERROR "${zip}: ${entry} lies outside the top folder ${PACKAGE}/")
    endif()
    list(APPEND files "${CMAKE_MATCH_1}")
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Two ZIPs: <package>.zip and <package>-debug.zip, both with the top folder
# <package>/.
file(GLOB debug_zip ${WORK_DIR}/*-debug.zip)
string(REGEX REPLACE "-debug\\.zip$" ".zip" main_zip "${debug_zip}")
list(LENGTH debug_zip count)
if(NOT count EQUAL 1 OR NOT EXISTS "${main_zip}")
  message(FATAL_ERROR "cpack made no <package>.zip and <package>-debug.zip:\n${cpack_output}")
endif()
get_filename_component(PACKAGE ${main_zip} NAME_WLE)

zip_files(${main_zip} main_files)
set(required
    LICENSE
    README.md
    bin/kavendil.dll
    bin/kavendil-eval.exe
    bin/verification-cases.txt
    lib/kavendil.lib
    lib/kavendil.def
    include/kavendil.h
    include/kavendil_version.h
    include/kavendil_values.h
    include/kavendil.hpp
    THIRD-PARTY-NOTICES.md
    docs/windows.md
    examples/README.md)
foreach(file IN LISTS required)
  if(NOT file IN_LIST main_files)
    fail("${PACKAGE}.zip lacks ${file}")
  endif()
endforeach()
# Every binding of the source tree, under share/kavendil/; the JavaScript
# package goes with the WebAssembly build (its npm tarball and the web ZIP).
file(GLOB bindings LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/bindings ${SOURCE_DIR}/bindings/*)
list(REMOVE_ITEM bindings javascript)
foreach(binding IN LISTS bindings)
  if(IS_DIRECTORY ${SOURCE_DIR}/bindings/${binding})
    set(found "")
    foreach(file IN LISTS main_files)
      if(file MATCHES "^share/kavendil/${binding}/")
        set(found ${file})
        break()
      endif()
    endforeach()
    if(NOT found)
      fail("${PACKAGE}.zip holds nothing of the ${binding} binding (share/kavendil/${binding}/)")
    endif()
  endif()
endforeach()
foreach(file IN LISTS main_files)
  if(file MATCHES "\\.(debug|pdb)$")
    fail("${PACKAGE}.zip holds debug information: ${file}")
  endif()
endforeach()
zip_files(${debug_zip} debug_files)
if(NOT debug_files STREQUAL "bin/kavendil.dll.debug")
  fail("${PACKAGE}-debug.zip holds '${debug_files}', not bin/kavendil.dll.debug alone")
endif()

# Unpacked on their own, the programs need nothing but Windows.
set(unpacked ${WORK_DIR}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
run("unpacking ${main_zip}" ${CMAKE_COMMAND} -E chdir ${unpacked} ${CMAKE_COMMAND} -E tar xf ${main_zip})
set(bin ${unpacked}/${PACKAGE}/bin)

# The README at the top and the docs beside it: every link leads to a file
# of the ZIP.
if(PYTHON)
  execute_process(COMMAND ${PYTHON} -B ${CHECK_LINKS} ${unpacked}/${PACKAGE}
                  OUTPUT_VARIABLE links_output ERROR_VARIABLE links_output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("links in the ZIP's docs:\n${links_output}")
  endif()
endif()
foreach(image module:kavendil.dll program:kavendil-eval.exe)
  string(REPLACE ":" ";" image "${image}")
  list(GET image 0 kind)
  list(GET image 1 name)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DIMAGE=${bin}/${name} -DKIND=${kind}
            -DC_RUNTIME=${C_RUNTIME} -DSYSTEM_DLLS=${SYSTEM_DLLS} -P ${CHECK_PE}
    OUTPUT_VARIABLE pe_output
    ERROR_VARIABLE pe_output
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("bin/${name} from the ZIP:\n${pe_output}")
  endif()
endforeach()

# The evaluator from the ZIP, with the DLL beside it: its default table.
execute_process(
  COMMAND ${EMULATOR} ${bin}/kavendil-eval.exe
  WORKING_DIRECTORY ${unpacked}
  OUTPUT_VARIABLE eval_output
  ERROR_VARIABLE eval_error
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT eval_output MATCHES "[0-9]\\.[0-9]")
  fail("kavendil-eval.exe from the ZIP failed (${status}):\n${eval_output}${eval_error}")
endif()

# The same evaluator checks the DLL beside it against the data beside it.
execute_process(
  COMMAND ${EMULATOR} ${bin}/kavendil-eval.exe --check
  WORKING_DIRECTORY ${unpacked}
  OUTPUT_VARIABLE check_output
  ERROR_VARIABLE check_error
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT check_output MATCHES "bin[/\\]verification-cases\\.txt\r?\n.*all [0-9]+ cases passed")
  fail("kavendil-eval.exe --check from the ZIP failed (${status}):\n${check_output}${check_error}")
endif()

# The debug ZIP unpacked over the main one puts the debug file beside the DLL.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${debug_zip} WORKING_DIRECTORY ${unpacked})
if(NOT EXISTS ${bin}/kavendil.dll.debug)
  fail("the debug ZIP does not put kavendil.dll.debug beside kavendil.dll")
endif()

stop_if_failed("${PACKAGE}.zip")
message(STATUS "${PACKAGE}.zip: ${main_files}\nkavendil-eval.exe from it:\n${eval_output}")
