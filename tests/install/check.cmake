# Installs the built library into a fresh prefix and builds and runs a small
# outside project that finds it with find_package(scorelink).
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P check.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "install failed")
endif()
# The installed headers hold the calling programs' API only: no internal
# (detail) names.
file(GLOB_RECURSE installed_headers ${WORK_DIR}/prefix/include/scorelink/*.hpp)
if(NOT installed_headers)
  message(FATAL_ERROR "no headers were installed")
endif()
foreach(header IN LISTS installed_headers)
  file(STRINGS ${header} internal REGEX "detail")
  if(internal)
    message(FATAL_ERROR "${header} names internals: ${internal}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${WORK_DIR}/build
                        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the consumer failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the consumer failed")
endif()
execute_process(COMMAND ${WORK_DIR}/build/consumer RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the consumer failed")
endif()
