# cmake -DSOURCE_DIR=<sources> -DWORK_DIR=<scratch> -DGENERATOR=Ninja
#       -DC_COMPILER=cc -DCXX_COMPILER=c++ -DCXX_COMPILER_ID=GNU [-DTOOLCHAIN_FILE=<file>]
#       -DCPACK=cpack -DDPKG_DEB=dpkg-deb -DVERSION=x.y.z -DARCH=amd64
#       -DMULTIARCH=x86_64-linux-gnu -DREADELF=readelf [-DGDB=gdb]
#       [-DLINTIAN=lintian] [-DHARDENING_CHECK=hardening-check]
#       [-DNOTICES=<THIRD-PARTY-NOTICES.md>] [-DPYTHON=python3]
#       -P check_deb_package.cmake
#
# With -DUSR_BUILD=<folder>, packs that existing /usr build instead (the
# release's); with -DLEFT_TO_RELEASE_CHECKS=ON, skipped in a run whose
# release checks do that.
#
# Makes the Debian packages as a distribution does: the sources configured
# for the /usr prefix in a build folder of their own (no tests, the calling
# build's compilers), built, `cpack -G DEB`. Checks them with lintian
# --pedantic (no error, no warning) and every shipped ELF file with
# hardening-check, reads their control fields, unpacks both into a scratch
# root with `dpkg -x` (dpkg-deb -x) and uses what they installed: the
# evaluator runs from the root and loads the root's module; the module is
# the build's stripped one, gdb finds its source lines in the debug package
# by build-id, and python3 imports the package from the root's
# dist-packages. As root, it also installs the package with dpkg in a
# mount namespace of its own, imports it and purges it: nothing is left.
# Without lintian or hardening-check those checks say so and are left out;
# under CI=true they fail.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)

# missing_tool(WHAT): a check left out, or a failure under CI=true.
macro(missing_tool what)
  if("$ENV{CI}" STREQUAL "true")
    fail("${what} (CI=true runs every check)")
  else()
    message(STATUS "not checked: ${what}")
  endif()
endmacro()

# The release checks run this script on the release's own /usr build
# (USR_BUILD): the build machine's package is checked there.
if(LEFT_TO_RELEASE_CHECKS)
  left_to_release_checks("check the release's own .debs of this architecture")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
if(USR_BUILD)
  set(BUILD_DIR ${USR_BUILD})
else()
  set(BUILD_DIR ${WORK_DIR}/usr-build)
  set(toolchain_args)
  if(TOOLCHAIN_FILE)
    set(toolchain_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
  endif()
  run("configure for /usr" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
      -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_C_COMPILER=${C_COMPILER}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} ${toolchain_args})
  run("build for /usr" ${CMAKE_COMMAND} --build ${BUILD_DIR} --parallel 4)
endif()
run("cpack -G DEB" ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
set(LIBDIR lib/${MULTIARCH})
set(deb ${WORK_DIR}/kavendil_${VERSION}_${ARCH}.deb)
set(dbgsym ${WORK_DIR}/kavendil-dbgsym_${VERSION}_${ARCH}.deb)
foreach(package ${deb} ${dbgsym})
  if(NOT EXISTS ${package})
    message(FATAL_ERROR "cpack made no ${package}")
  endif()
endforeach()

# lintian as a Debian developer runs it: no error and no warning. The one
# override the package ships is for the module's fixed file name.
if(LINTIAN)
  execute_process(
    COMMAND ${LINTIAN} --pedantic --fail-on error,warning ${deb} ${dbgsym}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE lintian_output
    ERROR_VARIABLE lintian_errors)
  message(STATUS "lintian --pedantic: exit ${status}\n${lintian_output}")
  if(NOT status EQUAL 0)
    fail("lintian --pedantic found errors or warnings (exit ${status}):\n${lintian_output}${lintian_errors}")
  endif()
else()
  missing_tool("lintian --pedantic, needs lintian (apt-get install lintian)")
endif()

# Every shipped ELF file hardened as Debian's own are (hardening-check). The
# module has nothing the stack protector guards (no arrays, no calls but
# pow) and may import no __stack_chk_fail; the evaluator is a program, and
# Debian 12's C start files carry no control-flow-protection note, so no
# program linked with them has one (/usr/bin/ls neither). Checked for the
# build machine's own architecture.
# Clang 14 emits none of glibc's fortified calls for the functions the
# evaluator uses; the release is built with GCC, which does.
set(evaluator_options --nocfprotection)
if(CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND evaluator_options --nofortify)
endif()
list(JOIN evaluator_options " " evaluator_options)
set(hardening_rows)
if(HARDENING_CHECK AND NOT EMULATOR)
  set(hardening_rows "usr/${LIBDIR}/kavendil.so|--nostackprotector" "usr/bin/kavendil-eval|${evaluator_options}"
                     "usr/lib/python3/dist-packages/kavendil/_vector.abi3.so|"
                     "usr/lib/python3/dist-packages/kavendil/kavendil_host.so|")
elseif(NOT EMULATOR)
  missing_tool("hardening-check, needs devscripts (apt-get install devscripts)")
endif()

# Control fields. Rows: package|field|regex its value must match.
set(field_rows
    "${deb}|Package|^kavendil$"
    "${deb}|Version|^${VERSION}$"
    "${deb}|Architecture|^${ARCH}$"
    "${deb}|Section|^science$"
    "${deb}|Maintainer|^.+ <.+>$"
    "${deb}|Depends|libc6 \\(>= 2\\.[0-9]+\\)"
    "${deb}|Depends|python3"
    "${deb}|Suggests|bash-completion"
    "${deb}|Maintainer|^[^<]+ <[^@>]+@[^@>]+\\.[a-z]+>$"
    "${deb}|Description|^.+\n .+"
    "${dbgsym}|Package|^kavendil-dbgsym$"
    "${dbgsym}|Version|^${VERSION}$"
    "${dbgsym}|Section|^debug$"
    "${dbgsym}|Depends|^kavendil \\(= ${VERSION}\\)$")
foreach(row IN LISTS field_rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 package)
  list(GET row 1 field)
  list(GET row 2 regex)
  run("dpkg-deb -f" ${DPKG_DEB} -f ${package} ${field})
  string(STRIP "${output}" value)
  cmake_path(GET package FILENAME package_name)
  if(NOT value MATCHES "${regex}")
    fail("${package_name}: ${field} is '${value}', expected to match '${regex}'")
  endif()
endforeach()
# The libc6 floor: the module's 2.17, or more where the evaluator needs it.
run("dpkg-deb -f" ${DPKG_DEB} -f ${deb} Depends)
if(output MATCHES "libc6 \\(>= ([0-9.]+)\\)" AND CMAKE_MATCH_1 VERSION_LESS 2.17)
  fail("Depends allows libc6 ${CMAKE_MATCH_1}, below the module's 2.17")
endif()

set(root ${WORK_DIR}/root)
run("dpkg-deb -x" ${DPKG_DEB} -x ${deb} ${root})
run("dpkg-deb -x" ${DPKG_DEB} -x ${dbgsym} ${root})

set(module ${root}/usr/${LIBDIR}/kavendil.so)
foreach(
  file IN
  ITEMS usr/${LIBDIR}/kavendil.so
        usr/${LIBDIR}/cmake/kavendil/kavendil-config.cmake
        usr/${LIBDIR}/cmake/kavendil/kavendil-config-version.cmake
        usr/${LIBDIR}/pkgconfig/kavendil.pc
        usr/include/kavendil.h
        usr/include/kavendil_version.h
        usr/include/kavendil_values.h
        usr/include/kavendil.hpp
        usr/bin/kavendil-eval
        usr/share/kavendil/fortran/kavendil.f90
        usr/share/kavendil/vba/kavendil.bas
        usr/share/doc/kavendil/copyright
        usr/share/doc/kavendil/LICENSE
        usr/share/doc/kavendil/README.md
        usr/share/doc/kavendil/CHANGELOG.md
        usr/share/doc/kavendil/changelog.gz
        usr/share/doc/kavendil/docs/properties.md
        usr/share/man/man1/kavendil-eval.1.gz
        usr/lib/python3/dist-packages/kavendil/__init__.py
        usr/lib/python3/dist-packages/kavendil/kavendil_host.so
        usr/share/doc/kavendil/docs/linux.md
        usr/share/doc/kavendil-dbgsym/LICENSE
        usr/share/doc/kavendil-dbgsym/copyright)
  if(NOT EXISTS ${root}/${file})
    fail("not in the package: /${file}")
  endif()
endforeach()
# hardening-check on the unpacked files.
foreach(row IN LISTS hardening_rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 file)
  list(GET row 1 option)
  if(NOT EXISTS ${root}/${file})
    continue() # its absence is reported above
  endif()
  separate_arguments(option UNIX_COMMAND "${option}")
  execute_process(
    COMMAND ${HARDENING_CHECK} ${option} ${root}/${file}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE hardening
    ERROR_VARIABLE hardening)
  message(STATUS "hardening-check ${option} /${file}: exit ${status}\n${hardening}")
  if(NOT status EQUAL 0)
    fail("hardening-check ${option} /${file}:\n${hardening}")
  endif()
endforeach()
if(EXISTS ${root}/usr/lib/kavendil.so)
  fail("/usr/lib/kavendil.so: the module belongs in the multiarch folder")
endif()

# The shipped module is the build's, stripped.
file(SHA256 ${BUILD_DIR}/bin/kavendil.so built_hash)
if(EXISTS ${module})
  file(SHA256 ${module} packaged_hash)
  if(NOT built_hash STREQUAL packaged_hash)
    fail("the packaged module differs from the built one")
  endif()
endif()

# copyright: Debian's machine-readable format, the MIT terms as Expat, and
# the evaluator's third-party notice where there is one.
if(EXISTS ${root}/usr/share/doc/kavendil/copyright)
  file(READ ${root}/usr/share/doc/kavendil/copyright copyright)
  set(copyright_regexes "^Format: https://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/\n"
                        "\nFiles: \\*\nCopyright: [^\n]+\nLicense: Expat\n"
                        "\nLicense: Expat\n Permission is hereby granted, free of charge,")
  if(NOTICES AND EXISTS "${NOTICES}")
    file(READ "${NOTICES}" notices)
    if(notices MATCHES "\n#+ [^\n]*CLI11")
      list(APPEND copyright_regexes "\nFiles: usr/bin/kavendil-eval\nCopyright: [^\n]+\n [^\n]*Cincinnati"
                                    "\nLicense: BSD-3-Clause\n Redistribution and use")
    endif()
  endif()
  foreach(regex IN LISTS copyright_regexes)
    if(NOT copyright MATCHES "${regex}")
      fail("copyright does not match '${regex}'")
    endif()
  endforeach()
  # Every line is a field, a continuation (leading space) or a paragraph break.
  string(REPLACE "\n" ";" copyright_lines "${copyright}")
  foreach(line IN LISTS copyright_lines)
    if(NOT line STREQUAL "" AND NOT line MATCHES "^([A-Z][A-Za-z-]*: |[ ])")
      fail("copyright: not a field or continuation line: '${line}'")
    endif()
  endforeach()
endif()

# The evaluator runs from the scratch root and loads the root's module.
run("installed kavendil-eval" ${CMAKE_COMMAND} -E env --unset=KAVENDIL_MODULE ${EMULATOR} ${root}/usr/bin/kavendil-eval -T
    300 -z 1,0)
if(NOT output MATCHES "module: ([^\n]*kavendil\\.so)")
  fail("kavendil-eval names no module:\n${output}")
else()
  file(REAL_PATH "${CMAKE_MATCH_1}" loaded)
  file(REAL_PATH "${module}" expected_module)
  if(NOT loaded STREQUAL expected_module)
    fail("kavendil-eval loaded ${loaded}, not ${expected_module}")
  endif()
endif()
if(NOT output MATCHES "\n +300 +28\\.013 ")
  fail("kavendil-eval did not print the molar mass of nitrogen:\n${output}")
endif()

# The README's and the docs' links lead to packaged files.
if(PYTHON)
  run("links in the packaged docs" ${PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/../install/check_doc_links.py
      ${root}/usr/share/doc/kavendil)
endif()

# The Python binding as packaged, where it states a __version__ (lines, not
# "; ", which would split the argument).
if(PYTHON)
  run("import the packaged Python binding"
      ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 ${PYTHON} -c
      "import sys\nsys.path.insert(0, sys.argv[1])\nimport kavendil\nprint(getattr(kavendil, '__version__', '<none>'))"
      ${root}/usr/lib/python3/dist-packages)
  string(STRIP "${output}" python_version)
  if(python_version STREQUAL "<none>")
    message(STATUS "the packaged Python binding states no __version__: not checked")
  elseif(NOT python_version STREQUAL VERSION)
    fail("the packaged Python binding's __version__ is '${python_version}', expected ${VERSION}")
  else()
    message(STATUS "the packaged Python binding: __version__ ${python_version}")
  endif()
endif()

# The debug package: the module's debug information under its build-id,
# where gdb looks by default (/usr/lib/debug).
run("readelf -n" ${READELF} -n ${module})
if(NOT output MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  fail("the packaged module has no build-id")
elseif(NOT EXISTS ${root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
  fail("no /usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug from the dbgsym package")
elseif(GDB)
  run("gdb" ${GDB} -nx -batch -iex "set debug-file-directory ${root}/usr/lib/debug" -ex
      "info line XT48IF_PUGVISC" ${module})
  if(NOT output MATCHES "Line [0-9]+ of \"[^\"]*interface_routines\\.cpp\"")
    fail("gdb found no source line through the dbgsym package:\n${output}")
  endif()
else()
  message(STATUS "gdb not found: the dbgsym package's debug file is not read")
endif()

# The maintainer scripts compile the Python package's bytecode on
# installation and remove it before removal, as Debian's Python packages do.
run("dpkg-deb -e" ${DPKG_DEB} -e ${deb} ${WORK_DIR}/control)
foreach(row "postinst|py3compile -p kavendil" "prerm|py3clean -p kavendil")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 script)
  list(GET row 1 line)
  if(NOT EXISTS ${WORK_DIR}/control/${script})
    fail("the package has no ${script}")
    continue()
  endif()
  file(READ ${WORK_DIR}/control/${script} text)
  if(NOT text MATCHES "^#!/bin/sh\n" OR NOT text MATCHES "\nset -e\n" OR NOT text MATCHES "\n[ \t]*${line}\n")
    fail("${script} is not a /bin/sh script with set -e that runs '${line}':\n${text}")
  endif()
endforeach()

# Installed with dpkg, imported as root, purged: nothing is left (in a
# mount namespace of its own, for the build machine's architecture).
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE host_arch OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(EMULATOR OR NOT host_arch STREQUAL ARCH)
  message(STATUS "not checked: installing and purging a .deb for ${ARCH} on ${host_arch}")
else()
  execute_process(
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_purge_deb.sh ${deb} ${WORK_DIR}/install-purge
    RESULT_VARIABLE status
    OUTPUT_VARIABLE purge_output
    ERROR_VARIABLE purge_output)
  message(STATUS "install, import and purge: exit ${status}\n${purge_output}")
  if(status EQUAL 77)
    message(STATUS "not checked: install, import and purge (${purge_output})")
  elseif(NOT status EQUAL 0)
    fail("install, import as root and purge (exit ${status}):\n${purge_output}")
  endif()
endif()

stop_if_failed("Debian packages of ${BUILD_DIR}")
message(STATUS "kavendil_${VERSION}_${ARCH}.deb and its dbgsym package: fields, contents and evaluator checked")
