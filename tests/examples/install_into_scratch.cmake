# Included by scripts that use an installed tree: installs the build in
# BUILD_DIR (configuration CONFIG) into ${WORK_DIR}/prefix, emptied first,
# and defines run(WHAT COMMAND...) (tests/run_step.cmake).
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)

set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})
