# copy_without_tests(SOURCE DESTINATION): a copy of the source tree as a
# user's checkout holds it, less tests/ (and builds and Git's folder), to
# show that building, installing and packing need nothing from tests/.
function(copy_without_tests source destination)
  file(GLOB entries RELATIVE ${source} ${source}/* ${source}/.[a-z]*)
  list(REMOVE_ITEM entries tests build .git .cache)
  file(MAKE_DIRECTORY ${destination})
  foreach(entry IN LISTS entries)
    file(COPY ${source}/${entry} DESTINATION ${destination})
  endforeach()
  if(EXISTS ${destination}/tests)
    message(FATAL_ERROR "the copy holds tests/")
  endif()
endfunction()
