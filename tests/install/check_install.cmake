# Installs a kavendil build into a scratch prefix and uses the installed tree
# the ways a host project does. Run by CTest with -P; the variables:
#   BUILD_DIR CONFIG WORK_DIR GENERATOR C_COMPILER LIBDIR MODULE_FILE
#   CONSUMER_DIR PKG_CONFIG (may be empty) PYTHON (may be empty)
# With SOURCE_DIR, CXX_COMPILER and MODULE_NAME set instead of BUILD_DIR,
# LIBDIR and MODULE_FILE, it first configures and builds SOURCE_DIR (module and
# evaluator only) with an absolute CMAKE_INSTALL_LIBDIR inside the prefix,
# as distributions do, and checks that tree the same way.
#   EMULATOR, TOOLCHAIN_FILE (cross builds: the programs built run under
#   EMULATOR, a list; the consumer is configured with TOOLCHAIN_FILE)
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)

set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
if(SOURCE_DIR)
  set(BUILD_DIR ${WORK_DIR}/build)
  set(LIBDIR ${prefix}/lib)
  run("configure with an absolute libdir"
      ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
      -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=${prefix}
      -DCMAKE_INSTALL_LIBDIR=${LIBDIR})
  run("build" ${CMAKE_COMMAND} --build ${BUILD_DIR})
  set(MODULE_FILE ${LIBDIR}/${MODULE_NAME})
endif()
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})

# installed(out path): where path lies in the tree (absolute paths as given).
function(installed out path)
  if(IS_ABSOLUTE "${path}")
    set(${out} "${path}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${path}" PARENT_SCOPE)
  endif()
endfunction()
installed(module_path ${MODULE_FILE})
installed(libdir_path ${LIBDIR})

foreach(
  file IN
  ITEMS ${MODULE_FILE}
        include/kavendil.h
        include/kavendil_values.h
        include/kavendil.hpp
        bin/kavendil-eval
        share/man/man1/kavendil-eval.1.gz
        share/bash-completion/completions/kavendil-eval
        ${DOCDIR}/THIRD-PARTY-NOTICES.md
        ${LIBDIR}/cmake/kavendil/kavendil-config.cmake
        ${LIBDIR}/cmake/kavendil/kavendil-config-version.cmake
        ${LIBDIR}/cmake/kavendil/kavendil-targets.cmake
        ${LIBDIR}/pkgconfig/kavendil.pc
        share/kavendil/fortran/kavendil.f90
        share/kavendil/python/kavendil/__init__.py
        share/kavendil/vba/kavendil.bas
        share/kavendil/verification-cases.txt
        ${DOCDIR}/README.md
        ${DOCDIR}/include/kavendil.h
        ${DOCDIR}/docs/properties.md
        ${DOCDIR}/docs/properties.svg
        ${DOCDIR}/LICENSE
        ${DOCDIR}/copyright
        ${DOCDIR}/docs/verification.md)
  installed(path ${file})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# Every path below share/ that the man page names lies in the tree.
file(READ ${BUILD_DIR}/tools/kavendil-eval/kavendil-eval.1 man_page)
string(REPLACE "\\-" "-" man_page "${man_page}") # roff's hyphen
string(REGEX MATCHALL "share/[A-Za-z0-9_./-]*[A-Za-z0-9_/]" man_paths "${man_page}")
foreach(path IN LISTS man_paths)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "the man page names ${path}, which is not in the installed tree")
  endif()
endforeach()

# The installed evaluator finds the installed module on its own.
run("installed kavendil-eval" ${CMAKE_COMMAND} -E env --unset=KAVENDIL_MODULE
    ${EMULATOR} ${prefix}/bin/kavendil-eval -T 300 -z 1,0 --csv)
if(NOT output MATCHES "\n300,28\\.013,")
  message(FATAL_ERROR "kavendil-eval did not print the molar mass of nitrogen:\n${output}")
endif()
# It finds the installed verification data and the installed module passes it.
run("installed kavendil-eval --check" ${CMAKE_COMMAND} -E env --unset=KAVENDIL_MODULE
    ${EMULATOR} ${prefix}/bin/kavendil-eval --check)
if(NOT output MATCHES "verification data: [^\n]*share/kavendil/verification-cases\\.txt\n"
   OR NOT output MATCHES "\nall [0-9]+ cases passed\n")
  message(FATAL_ERROR "the installed kavendil-eval --check did not pass the installed data:\n${output}")
endif()

# find_package(kavendil CONFIG): a linking and a loading host. A cross
# toolchain searches packages in its sysroot only: kavendil_DIR names the
# installed package directly.
set(toolchain_args)
if(TOOLCHAIN_FILE)
  set(toolchain_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}
                     -Dkavendil_DIR=${libdir_path}/cmake/kavendil)
endif()
run("configure the consumer"
    ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix}
    ${toolchain_args})
run("build the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run("linked host" ${EMULATOR} ${WORK_DIR}/consumer/linked_host)
run("loading host" ${EMULATOR} ${WORK_DIR}/consumer/loading_host)
if(NOT output MATCHES "loaded ${module_path}")
  message(FATAL_ERROR "the loading host did not load the installed module:\n${output}")
endif()

# pkg-config: compile and link the same host by hand.
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${libdir_path}/pkgconfig)
  run("pkg-config flags" ${PKG_CONFIG} --cflags --libs kavendil)
  separate_arguments(flags UNIX_COMMAND "${output}")
  run("pkg-config module" ${PKG_CONFIG} --variable=module kavendil)
  string(STRIP "${output}" module)
  file(REAL_PATH "${module}" module)
  file(REAL_PATH "${module_path}" installed_module)
  if(NOT module STREQUAL installed_module)
    message(FATAL_ERROR "pkg-config names ${module}, not the installed ${installed_module}")
  endif()
  run("compile with pkg-config" ${C_COMPILER} ${CONSUMER_DIR}/host.c ${flags} -o
      ${WORK_DIR}/pkg_config_host)
  run("pkg-config host" ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir_path}
      ${EMULATOR} ${WORK_DIR}/pkg_config_host)
else()
  message(STATUS "pkg-config not found: its file is installed but not tried")
endif()

# The README's and the docs' links lead to installed files.
if(PYTHON)
  installed(docdir_path ${DOCDIR})
  run("links in the installed docs" ${PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/check_doc_links.py
      ${docdir_path})
endif()

# The installed Python binding finds the installed module on its own.
if(PYTHON)
  run("installed Python binding" ${CMAKE_COMMAND} -E env --unset=KAVENDIL_MODULE ${PYTHON} -B
      ${CMAKE_CURRENT_LIST_DIR}/check_python_binding.py ${prefix}/share/kavendil/python)
  file(REAL_PATH ${module_path} installed_module)
  string(STRIP "${output}" found)
  file(REAL_PATH "${found}" found)
  if(NOT found STREQUAL installed_module)
    message(FATAL_ERROR "the installed binding loaded ${found}, not ${installed_module}")
  endif()
  run("installed Python binding without its extension (the installed host library through ctypes)"
      ${CMAKE_COMMAND} -E env --unset=KAVENDIL_MODULE ${PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/check_python_binding.py
      ${prefix}/share/kavendil/python --without-extension)
endif()
