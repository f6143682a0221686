# CPack pre-build step (CPACK_PRE_BUILD_SCRIPTS) of a build not configured
# for /usr: a .deb from it would put the module outside the multiarch
# library folder and the paths of the CMake and pkg-config files below the
# wrong prefix, so `cpack -G DEB` stops here and says how to make a right one.
if(CPACK_GENERATOR STREQUAL "DEB")
  message(FATAL_ERROR "This build installs into ${CPACK_KAVENDIL_INSTALL_PREFIX}, not /usr: it makes no .deb. "
                      "Make one from a build for /usr:\n"
                      "  cmake -S ${CPACK_KAVENDIL_SOURCE_DIR} -B build/deb -G Ninja -DCMAKE_BUILD_TYPE=Release "
                      "-DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF\n"
                      "  cmake --build build/deb && cd build/deb && cpack -G DEB")
endif()
