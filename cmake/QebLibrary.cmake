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

# qeb_vst_host_editor_run(TEST HOST PLUGIN SCREENSHOT)
# vst-host (HOST) shows PLUGIN's editor for half a second with the test tone,
# takes a screenshot into SCREENSHOT and closes cleanly, as a display run
# (qeb_display_run): the test passes when the host said all of that. An
# editor that does not open fails it: on a virtual display nothing excuses a
# missing editor, and no exit code of the host is the display runs' skip.
function(qeb_vst_host_editor_run test host plugin screenshot)
  qeb_display_run(${test} ${host} --editor 0.5 --idle 60 --screenshot ${screenshot} ${plugin})
  cmake_path(GET screenshot FILENAME shot)
  string(REPLACE "." "\\." shot "${shot}")
  set_tests_properties(${test} PROPERTIES TIMEOUT 60
    PASS_REGULAR_EXPRESSION "editor: +[0-9]+ x [0-9]+ \\(rect top 0 left 0 [^\n]*\\) in X11 window 0x[0-9a-f]+\nscreenshot: +[^\n]*${shot} \\([0-9]+ x [0-9]+\\)\naudio: +[1-9][0-9]* blocks of 512 samples\nclosed: +editor and window; 0 X errors")
endfunction()
