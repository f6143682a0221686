# Installs a kavendil build into a scratch prefix and checks that the
# bindings and examples are in it; then configures, builds and runs the
# installed copy of examples/cpp-find-package against the installed tree,
# warnings as errors. Run by CTest with -P; the variables:
#   BUILD_DIR CONFIG WORK_DIR GENERATOR CXX_COMPILER
#   DOCDIR   the documentation folder, relative to the prefix
#   EXAMPLE  the example's folder, relative to the prefix
include(${CMAKE_CURRENT_LIST_DIR}/../install/install_into_scratch.cmake)

# The bindings of the other hosts and the examples come with the package.
foreach(
  file IN
  ITEMS share/kavendil/dotnet/Kavendil.cs
        share/kavendil/dotnet/Kavendil.dll.config
        share/kavendil/matlab/kavendil_mex.cpp
        share/kavendil/matlab/kavendil_cp.m
        share/kavendil/pascal/kavendil.pas
        ${DOCDIR}/hosts.md
        ${DOCDIR}/labview.md
        ${DOCDIR}/examples/README.md
        ${DOCDIR}/examples/cpp-find-package/CMakeLists.txt
        ${DOCDIR}/examples/vba/Example.bas)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
run("configure the example"
    ${CMAKE_COMMAND} -S ${prefix}/${EXAMPLE} -B ${WORK_DIR}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror")
run("build the example" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run("run the example" ${WORK_DIR}/build/cpp-find-package)
