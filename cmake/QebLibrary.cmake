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

# The exit code of a display test program whose skipped cases were all
# excused (tests/support/DisplayRun.h): ctest reports such a run skipped.
set(QEB_SKIPPED_EXIT 77)

# qeb_display_tests(NAME LINK lib...)
# One GoogleTest executable of every .cpp in the calling folder, with the
# display test programs' main, run as one test by qeb_display_run.
function(qeb_display_tests name)
  cmake_parse_arguments(arg "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${arg_LINK} qeb_display_run_main GTest::gmock)
  qeb_display_run(${name} $<TARGET_FILE:${name}>)
endfunction()

# qeb_display_run(TEST PROGRAM [ARG...])
# A display test program run as one test on a virtual X display of its own
# (xvfb-run). Its exit code is the verdict: a case that failed, or skipped
# without an excuse, fails the test, which is skipped only when every skip
# was excused. Without xvfb-run (or with -DQEB_XVFB_RUN=OFF) it runs with no
# display; QEB_NO_X_DISPLAY in its environment says so, its cases skip
# excused, and their skip messages say why.
function(qeb_display_run test program)
  find_program(QEB_XVFB_RUN xvfb-run)
  if(QEB_XVFB_RUN)
    # -noreset: the server would otherwise start over, refusing connections
    # for a moment, each time a test's last connection closes.
    add_test(NAME ${test} COMMAND ${QEB_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -noreset" ${program} ${ARGN})
  else()
    add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY "QEB_NO_X_DISPLAY=xvfb-run is missing"
                                  ${program} ${ARGN})
    message(STATUS "xvfb-run not found: the test ${test} skips")
  endif()
  # One virtual display starting at a time: xvfb-run -a can hand two the same number.
  set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE ${QEB_SKIPPED_EXIT} TIMEOUT 120
                       RESOURCE_LOCK qeb_xvfb)
endfunction()
