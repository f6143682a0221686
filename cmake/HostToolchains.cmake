# The toolchains of the other host languages (.NET under Mono, Free Pascal,
# Octave's MEX compiler) and how their binding tests and examples are built.
# A missing toolchain does not fail the build: its tests are registered as
# tests that print SKIPPED and why, which CTest reports as not run.
include_guard(GLOBAL)

find_program(KAVENDIL_MCS mcs DOC "Mono's C# compiler")
find_program(KAVENDIL_MONO mono DOC "Mono's runtime")
find_program(KAVENDIL_FPC fpc DOC "Free Pascal")
find_program(KAVENDIL_OCTAVE octave-cli DOC "Octave without a display")
find_program(KAVENDIL_MKOCTFILE mkoctfile DOC "Octave's MEX and oct-file compiler")

set(KAVENDIL_DOTNET_MISSING "")
if(NOT KAVENDIL_MCS OR NOT KAVENDIL_MONO)
  set(KAVENDIL_DOTNET_MISSING "needs mcs and mono (apt-get install mono-mcs mono-runtime)")
endif()
set(KAVENDIL_PASCAL_MISSING "")
if(NOT KAVENDIL_FPC)
  set(KAVENDIL_PASCAL_MISSING "needs Free Pascal (apt-get install fpc)")
endif()
set(KAVENDIL_OCTAVE_MISSING "")
if(NOT KAVENDIL_OCTAVE OR NOT KAVENDIL_MKOCTFILE)
  set(KAVENDIL_OCTAVE_MISSING "needs octave-cli and mkoctfile (apt-get install octave liboctave-dev)")
endif()

# kavendil_skipped_test(NAME WHY): a test that says it is skipped, and why.
function(kavendil_skipped_test name why)
  message(STATUS "${name}: skipped, ${why}")
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED ${name}: ${why}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED")
endfunction()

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
# that sends Mono's "kavendil" to kavendil.so; sets <var> to its path.
function(kavendil_dotnet_binding dir var)
  set(assembly ${dir}/Kavendil.Net.dll)
  if(NOT TARGET kavendil_dotnet_binding)
    kavendil_csharp(LIBRARY OUTPUT ${assembly} SOURCES ${PROJECT_SOURCE_DIR}/bindings/dotnet/Kavendil.cs)
    add_custom_command(
      OUTPUT ${assembly}.config
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/bindings/dotnet/Kavendil.dll.config
              ${assembly}.config
      DEPENDS ${PROJECT_SOURCE_DIR}/bindings/dotnet/Kavendil.dll.config
      VERBATIM)
    add_custom_target(kavendil_dotnet_binding ALL DEPENDS ${assembly} ${assembly}.config)
  endif()
  set(${var} ${assembly} PARENT_SCOPE)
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

# The MEX binding built for Octave as kavendil_mex.mex in DIR, warnings as
# errors; sets <var> to its path.
function(kavendil_octave_mex dir var)
  set(mex ${dir}/kavendil_mex.mex)
  if(NOT TARGET kavendil_octave_mex)
    set(source ${PROJECT_SOURCE_DIR}/bindings/matlab/kavendil_mex.cpp)
    add_custom_command(
      OUTPUT ${mex}
      COMMAND ${CMAKE_COMMAND} -E env "CXXFLAGS=-O2 -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror" ${KAVENDIL_MKOCTFILE} --mex
              -I${PROJECT_SOURCE_DIR}/include -I${KAVENDIL_GENERATED_INCLUDE_DIR} -o ${mex} ${source}
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/include/kavendil.h
      WORKING_DIRECTORY ${dir}
      COMMENT "Compiling ${mex} with mkoctfile --mex"
      VERBATIM)
    add_custom_target(kavendil_octave_mex ALL DEPENDS ${mex})
  endif()
  set(${var} ${mex} PARENT_SCOPE)
endfunction()
