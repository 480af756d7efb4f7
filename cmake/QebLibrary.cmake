# qeb_folder_library(NAME [LINK lib...])
# A static library of every .cpp in the calling folder (an interface library
# while the folder has none yet), with the folder on its include path.
function(qeb_folder_library name)
  cmake_parse_arguments(arg "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${arg_LINK})
  endif()
endfunction()

# qeb_folder_tests(NAME [LINK lib...])
# One GoogleTest executable of every .cpp in the calling test folder.
function(qeb_folder_tests name)
  cmake_parse_arguments(arg "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${arg_LINK} GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# qeb_display_tests(NAME LINK lib...)
# One GoogleTest executable of every .cpp in the calling folder, run as one
# test on a virtual X display of its own (xvfb-run). Without xvfb-run it runs
# with no display, and its tests skip; QEB_NO_X_DISPLAY in their environment
# says why, for the skip message.
function(qeb_display_tests name)
  cmake_parse_arguments(arg "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${arg_LINK} GTest::gtest_main GTest::gmock)
  find_program(QEB_XVFB_RUN xvfb-run)
  if(QEB_XVFB_RUN)
    # -noreset: the server would otherwise start over, refusing connections
    # for a moment, each time a test's last connection closes.
    add_test(NAME ${name} COMMAND ${QEB_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -noreset" $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY "QEB_NO_X_DISPLAY=xvfb-run is missing"
                                  $<TARGET_FILE:${name}>)
    message(STATUS "xvfb-run not found: the tests of ${name} skip")
  endif()
  # One virtual display starting at a time: xvfb-run -a can hand two the same number.
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" TIMEOUT 120
                       RESOURCE_LOCK qeb_xvfb)
endfunction()
