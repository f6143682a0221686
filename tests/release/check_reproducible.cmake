# cmake -DSOURCE_DIR=<sources> -DWORK_DIR=<scratch> -DGENERATOR=Ninja
#       -DC_COMPILER=cc -DCXX_COMPILER=c++ -DCPACK=cpack -DSOURCE_DATE_EPOCH=<time>
#       [-DDEB=ON] -P check_reproducible.cmake
#
# Builds the same sources twice, each copy in a folder of its own with a
# different name and depth and built in a build folder of its own: configure,
# build, `cpack -G TGZ` (and DEB with -DDEB=ON). The two modules, the two TGZ
# archives (main and debug) and the .debs (main and dbgsym) must be the same
# bytes. Only the release's targets are built (no tests), with the same
# compilers as the calling build. With -DDEB=ON both builds are configured
# for the prefix /usr, as the release's .debs are (only such a build makes
# them).
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)

# This build's module, TGZ and .debs are among the release's files, made
# with the same compilers and toolchains.
left_to_release_checks("build the whole release twice and compare every file")

file(REMOVE_RECURSE "${WORK_DIR}")
set(trees "a" "second/b-with-a-longer-name")
set(results "")
# A cross build makes its two trees with the same toolchain.
set(toolchain_args)
if(TOOLCHAIN_FILE)
  set(toolchain_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
set(generators TGZ)
set(prefix_args)
if(DEB)
  set(generators "TGZ;DEB")
  set(prefix_args -DCMAKE_INSTALL_PREFIX=/usr)
endif()
foreach(tree IN LISTS trees)
  set(source ${WORK_DIR}/${tree}/kavendil)
  set(build ${WORK_DIR}/${tree}/out)
  file(MAKE_DIRECTORY ${source})
  # The tracked layout without build folders or git metadata: the time stamp
  # comes from SOURCE_DATE_EPOCH, as in a source tarball.
  file(
    COPY ${SOURCE_DIR}/
    DESTINATION ${source}
    PATTERN .git EXCLUDE
    PATTERN .cache EXCLUDE
    REGEX "^${SOURCE_DIR}/build" EXCLUDE)
  run("configure ${tree}"
      ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}
      ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
      -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      ${toolchain_args} ${prefix_args})
  run("build ${tree}" ${CMAKE_COMMAND} --build ${build} --parallel 4)
  # One generator a run: run() would split a list "TGZ;DEB" into two arguments.
  foreach(generator IN LISTS generators)
    run("cpack ${generator} ${tree}" ${CPACK} -G ${generator} --config ${build}/CPackConfig.cmake -B ${build}/packages)
  endforeach()
  file(GLOB archives RELATIVE ${build}/packages ${build}/packages/*.tar.gz ${build}/packages/*.deb)
  list(SORT archives)
  if(NOT archives)
    message(FATAL_ERROR "cpack made no .tar.gz or .deb in ${build}/packages")
  endif()
  if(DEB AND NOT (archives MATCHES "(^|;)kavendil_[^;]*\\.deb(;|$)" AND archives MATCHES
                                                                      "(^|;)kavendil-dbgsym_[^;]*\\.deb(;|$)"))
    message(FATAL_ERROR "cpack made not both .debs (main and dbgsym) in ${build}/packages: [${archives}]")
  endif()
  set(files_${tree} bin/kavendil.so)
  set(base_${tree} ${build})
  foreach(archive IN LISTS archives)
    list(APPEND files_${tree} packages/${archive})
  endforeach()
endforeach()

list(GET trees 0 first)
list(GET trees 1 second)
if(NOT files_${first} STREQUAL files_${second})
  message(FATAL_ERROR "the two builds made different files: [${files_${first}}] and [${files_${second}}]")
endif()
set(failures "")
foreach(file IN LISTS files_${first})
  file(SHA256 ${base_${first}}/${file} hash_first)
  file(SHA256 ${base_${second}}/${file} hash_second)
  if(hash_first STREQUAL hash_second)
    message(STATUS "same bytes: ${file} (sha256 ${hash_first})")
  else()
    string(APPEND failures "  ${file}: ${hash_first} in ${first}, ${hash_second} in ${second}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "not reproducible (compare with diffoscope):\n${failures}")
endif()
