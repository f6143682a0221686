# The toolchains of the other host languages (.NET under Mono, Free Pascal,
# Octave's MEX compiler) and how their binding tests and examples are built.
# A missing toolchain does not fail the build: its tests are registered as
# tests that print SKIPPED and why, which CTest reports as not run (and
# which fail under CI=true: SkippedTest.cmake).
# Included by each folder that needs it: the variables below are per folder.

find_program(KAVENDIL_MCS mcs DOC "Mono's C# compiler")
find_program(KAVENDIL_MONO mono DOC "Mono's runtime")
find_program(KAVENDIL_FPC fpc DOC "Free Pascal")
find_program(KAVENDIL_OCTAVE octave-cli DOC "Octave without a display")
find_program(KAVENDIL_MKOCTFILE mkoctfile DOC "Octave's MEX and oct-file compiler")

# A tool counts as missing when it was not found or is no longer where the
# cache says (a package removed since the first configure).
function(kavendil_tools_missing var why)
  foreach(tool IN LISTS ARGN)
    if(NOT EXISTS "${${tool}}")
      set(${var} "${why}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${var} "" PARENT_SCOPE)
endfunction()
kavendil_tools_missing(KAVENDIL_DOTNET_MISSING "needs mcs and mono (apt-get install mono-mcs mono-runtime)"
                       KAVENDIL_MCS KAVENDIL_MONO)
kavendil_tools_missing(KAVENDIL_PASCAL_MISSING "needs Free Pascal (apt-get install fpc)" KAVENDIL_FPC)
kavendil_tools_missing(KAVENDIL_OCTAVE_MISSING "needs octave-cli and mkoctfile (apt-get install octave liboctave-dev)"
                       KAVENDIL_OCTAVE KAVENDIL_MKOCTFILE)
# The tests build these hosts the Linux way (the Pascal unit links
# kavendil.so, Mono reads the dllmap); on Windows they are not tried yet.
if(WIN32)
  foreach(host DOTNET PASCAL OCTAVE)
    set(KAVENDIL_${host}_MISSING "its tests run on Linux only")
  endforeach()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/SkippedTest.cmake)

# kavendil_csharp(OUTPUT file [LIBRARY] SOURCES ... [REFERENCES ...]):
# compiles C# with mcs, at the language level of .NET Framework 4's own
# compiler (C# 5) and with every warning an error, so that what passes here
# compiles with csc and msbuild too.
function(kavendil_csharp)
  cmake_parse_arguments(PARSE_ARGV 0 arg "LIBRARY" "OUTPUT" "SOURCES;REFERENCES")
  set(kind -target:exe)
  if(arg_LIBRARY)
    set(kind -target:library)
  endif()
  set(references)
  foreach(reference IN LISTS arg_REFERENCES)
    list(APPEND references -r:${reference})
  endforeach()
  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND ${KAVENDIL_MCS} -langversion:5 -warn:4 -warnaserror+ -nologo ${kind} -out:${arg_OUTPUT}
            ${references} ${arg_SOURCES}
    DEPENDS ${arg_SOURCES} ${arg_REFERENCES}
    COMMENT "Compiling ${arg_OUTPUT} with mcs"
    VERBATIM)
endfunction()

# The C# binding as the library Kavendil.Net.dll in DIR, with the dllmap
# that sends Mono's "kavendil" to kavendil.so (target kavendil_dotnet_binding);
# sets <var> to its path.
function(kavendil_dotnet_binding dir var)
  set(assembly ${dir}/Kavendil.Net.dll)
  kavendil_csharp(LIBRARY OUTPUT ${assembly} SOURCES ${PROJECT_SOURCE_DIR}/bindings/dotnet/Kavendil.cs)
  kavendil_dllmap(${assembly}.config)
  add_custom_target(kavendil_dotnet_binding ALL DEPENDS ${assembly} ${assembly}.config)
  set(${var} ${assembly} PARENT_SCOPE)
endfunction()

# The dllmap config, copied to <assembly>.config beside an assembly.
function(kavendil_dllmap config)
  set(source ${PROJECT_SOURCE_DIR}/bindings/dotnet/Kavendil.dll.config)
  add_custom_command(
    OUTPUT ${config}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${config}
    DEPENDS ${source}
    VERBATIM)
endfunction()

# kavendil_pascal(OUTPUT program SOURCE main.pas): compiles a Free Pascal
# program against bindings/pascal/kavendil.pas and the module of this build,
# warnings as errors. The unit links the module's file, found on the object
# path (-Fo); the program finds it at run time through its RPATH.
function(kavendil_pascal)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;SOURCE" "")
  get_filename_component(dir ${arg_OUTPUT} DIRECTORY)
  get_filename_component(name ${arg_OUTPUT} NAME)
  set(units ${dir}/${name}.units)
  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${units}
    COMMAND ${KAVENDIL_FPC} -vew -Sew -O2 -Fu${PROJECT_SOURCE_DIR}/bindings/pascal -FU${units}
            -Fo$<TARGET_FILE_DIR:kavendil> -k-rpath=$<TARGET_FILE_DIR:kavendil> -o${arg_OUTPUT} ${arg_SOURCE}
    DEPENDS ${arg_SOURCE} ${PROJECT_SOURCE_DIR}/bindings/pascal/kavendil.pas kavendil
    COMMENT "Compiling ${arg_OUTPUT} with fpc"
    VERBATIM)
endfunction()

# The MEX binding built for Octave as kavendil_mex.mex in the build tree
# (target kavendil_octave_mex), warnings as errors; sets <var> to the folder
# that holds it.
function(kavendil_octave_mex var)
  set(dir ${PROJECT_BINARY_DIR}/mex)
  set(mex ${dir}/kavendil_mex.mex)
  if(NOT TARGET kavendil_octave_mex)
    set(source ${PROJECT_SOURCE_DIR}/bindings/matlab/kavendil_mex.cpp)
    add_custom_command(
      OUTPUT ${mex}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E env "CXXFLAGS=-O2 -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror"
              ${KAVENDIL_MKOCTFILE} --mex -I${PROJECT_SOURCE_DIR}/include -I${KAVENDIL_GENERATED_INCLUDE_DIR} -o
              ${mex} ${source}
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/include/kavendil.h
      COMMENT "Compiling ${mex} with mkoctfile --mex"
      VERBATIM)
    add_custom_target(kavendil_octave_mex ALL DEPENDS ${mex})
  endif()
  set(${var} ${dir} PARENT_SCOPE)
endfunction()
