# Installs the npm tarball into a scratch folder, as a user would
# (`npm install ./kavendil-<version>.tgz`, no registry), and runs the
# JavaScript tests there with node's test runner.
#   cmake -DNODE=node -DNPM=npm -DTARBALL=kavendil-1.1.0.tgz -DWORK_DIR=dir
#         -DCASES=cases.txt -DBEHAVIOUR=behaviour-cases.txt -DTESTS=a.test.mjs;b.test.mjs
#         -P run_node_tests.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${TARBALL} DESTINATION ${WORK_DIR})
get_filename_component(tarball_name ${TARBALL} NAME)
file(WRITE ${WORK_DIR}/package.json "{ \"name\": \"scratch\", \"private\": true, \"type\": \"module\" }\n")
run("npm install ./${tarball_name}"
    ${CMAKE_COMMAND} -E chdir ${WORK_DIR}
    ${NPM} install --offline --no-audit --no-fund --cache ${WORK_DIR}/npm-cache ./${tarball_name})
if(NOT EXISTS ${WORK_DIR}/node_modules/kavendil/kavendil.wasm)
  message(FATAL_ERROR "npm install left no node_modules/kavendil/kavendil.wasm:\n${output}")
endif()

set(copied "")
foreach(test_file IN LISTS TESTS)
  file(COPY ${test_file} DESTINATION ${WORK_DIR})
  get_filename_component(name ${test_file} NAME)
  list(APPEND copied ${name})
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env KAVENDIL_CASES=${CASES} KAVENDIL_BEHAVIOUR=${BEHAVIOUR} ${NODE} --test ${copied}
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "node --test failed (${status})")
endif()
