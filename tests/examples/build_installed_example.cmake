# Installs a kavendil build into a scratch prefix, checks that the bindings
# and examples are in it, and builds and runs one installed example against
# the installed tree the way its user would, warnings as errors. Run by CTest
# with -P; the variables:
#   BUILD_DIR CONFIG WORK_DIR      the build, its configuration, a scratch folder
#   DOCDIR LIBDIR                  install folders, relative to the prefix
#   HOST                           cpp, dotnet, pascal or octave
#   EXPECT                         what the example's output must match
#   GENERATOR CXX_COMPILER         for cpp
#   MCS MONO / FPC / MKOCTFILE OCTAVE   the host's tools
include(${CMAKE_CURRENT_LIST_DIR}/install_into_scratch.cmake)

# The bindings of the other hosts and the examples come with the package.
foreach(
  file IN
  ITEMS share/kavendil/dotnet/Kavendil.cs
        share/kavendil/dotnet/Kavendil.dll.config
        share/kavendil/matlab/kavendil_mex.cpp
        share/kavendil/matlab/kavendil_cp.m
        share/kavendil/pascal/kavendil.pas
        ${DOCDIR}/docs/hosts.md
        ${DOCDIR}/docs/labview.md
        ${DOCDIR}/examples/README.md
        ${DOCDIR}/examples/cpp-find-package/CMakeLists.txt
        ${DOCDIR}/examples/vba/Example.bas)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

set(examples ${prefix}/${DOCDIR}/examples)
set(bindings ${prefix}/share/kavendil)
set(lib ${prefix}/${LIBDIR})
set(out ${WORK_DIR}/${HOST})
file(MAKE_DIRECTORY ${out})
if(HOST STREQUAL "cpp")
  run("configure the example"
      ${CMAKE_COMMAND} -S ${examples}/cpp-find-package -B ${out} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror")
  run("build the example" ${CMAKE_COMMAND} --build ${out})
  run("run the example" ${out}/cpp-find-package)
elseif(HOST STREQUAL "dotnet")
  # Compiled into the program, the dllmap beside it under the program's
  # name, the module found on LD_LIBRARY_PATH.
  run("compile the example" ${MCS} -langversion:5 -warnaserror+ -out:${out}/Example.exe
      ${examples}/dotnet/Example.cs ${bindings}/dotnet/Kavendil.cs)
  file(COPY_FILE ${bindings}/dotnet/Kavendil.dll.config ${out}/Example.exe.config)
  run("run the example" ${CMAKE_COMMAND} -E env --unset=KAVENDIL_MODULE LD_LIBRARY_PATH=${lib} ${MONO}
      ${out}/Example.exe)
elseif(HOST STREQUAL "pascal")
  file(MAKE_DIRECTORY ${out}/units)
  run("compile the example" ${FPC} -vew -Sew -Fu${bindings}/pascal -FU${out}/units -Fo${lib} -k-rpath=${lib}
      -o${out}/example ${examples}/pascal/example.pas)
  run("run the example" ${out}/example)
elseif(HOST STREQUAL "octave")
  # The MEX file built in the installed folder of the .m files, the module
  # copied beside it: the MEX file finds it there on its own.
  run("compile the MEX file" ${CMAKE_COMMAND} -E env "CXXFLAGS=-O2 -Wall -Wextra -Werror" ${MKOCTFILE} --mex
      -I${prefix}/include -o ${bindings}/matlab/kavendil_mex.mex ${bindings}/matlab/kavendil_mex.cpp)
  file(GLOB module ${lib}/kavendil.so)
  file(COPY ${module} DESTINATION ${bindings}/matlab)
  run("run the example" ${CMAKE_COMMAND} -E env --unset=KAVENDIL_MODULE ${OCTAVE} --no-init-file --no-history
      --quiet --path ${bindings}/matlab ${examples}/octave/example.m)
else()
  message(FATAL_ERROR "HOST=${HOST}: cpp, dotnet, pascal or octave expected")
endif()
if(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "the installed ${HOST} example's output lacks: ${EXPECT}\n${output}")
endif()
