# cmake -DFIXTURE=program -DXVFB_RUN=xvfb-run -DVST_HOST=vst-host -DREFUSING_EDITOR=plug-in
#       -DSOURCE_DIR=tree -DWORK=folder -P verdicts.cmake
# Registers runs of the fixture program as display tests are registered
# (qeb_display_run), in a ctest project of its own, some on a virtual
# display and some as a build without xvfb-run would, and a run of vst-host
# showing the editor of a plug-in that refuses to open it as the host's own
# editor test is registered (qeb_vst_host_editor_run); runs ctest on them and
# checks ctest's verdict on each: a failed case, a skip without an excuse
# under a display, or an editor that does not open, must fail the run even
# when other cases skip.
set(runs
  # name                    cases (--gtest_filter), or the     display   verdict
  #                         editor shown (editor:PLUG-IN)
  "AllPass                  Fixture.Passes                            xvfb      Passed"
  "FailAndSkip              Fixture.Fails:Fixture.SkipsWithoutExcuse  xvfb      Failed"
  "SkipWithoutExcuse        Fixture.Passes:Fixture.SkipsWithoutExcuse xvfb      Failed"
  "NoDisplayAnswers         Fixture.Passes:Fixture.FindsNoDisplay     xvfb      Failed"
  "ExcusedSkip              Fixture.Passes:Fixture.SkipsExcused       xvfb      Skipped"
  "FailAndExcusedSkip       Fixture.Fails:Fixture.SkipsExcused        xvfb      Failed"
  "DisplayDeclaredMissing   Fixture.Passes:Fixture.FindsNoDisplay     none      Skipped"
  "FailWithDisplayMissing   Fixture.Fails:Fixture.FindsNoDisplay      none      Failed"
  "EditorOpenRefused        editor:REFUSING_EDITOR                    xvfb      Failed")

file(REMOVE_RECURSE ${WORK})
set(project "cmake_minimum_required(VERSION 3.25)\nproject(DisplayRuns NONE)\nenable_testing()\n"
            "include(\"${SOURCE_DIR}/cmake/QebLibrary.cmake\")\n")
foreach(run ${runs})
  string(REGEX MATCHALL "[^ ]+" fields "${run}")
  list(GET fields 0 name)
  list(GET fields 1 cases)
  list(GET fields 2 display)
  if(display STREQUAL "xvfb")
    string(APPEND project "set(QEB_XVFB_RUN \"${XVFB_RUN}\")\n")
  else()
    string(APPEND project "set(QEB_XVFB_RUN OFF)\n")
  endif()
  if(cases MATCHES "^editor:(.+)$")
    string(APPEND project "qeb_vst_host_editor_run(${name} \"${VST_HOST}\" \"${${CMAKE_MATCH_1}}\" "
                          "\"${WORK}/${name}.png\")\n")
  else()
    string(APPEND project "qeb_display_run(${name} \"${FIXTURE}\" --gtest_filter=${cases})\n")
  endif()
endforeach()
file(WRITE ${WORK}/CMakeLists.txt ${project})

execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/build RESULT_VARIABLE configured
                OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the fixture project does not configure:\n${said}")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK}/build --output-on-failure
                OUTPUT_VARIABLE said ERROR_VARIABLE said)

set(wrong "")
foreach(run ${runs})
  string(REGEX MATCHALL "[^ ]+" fields "${run}")
  list(GET fields 0 name)
  list(GET fields 3 expected)
  if(said MATCHES "Test +#[0-9]+: ${name} [ .]*(\\*\\*\\*)?([A-Za-z]+)")
    set(verdict ${CMAKE_MATCH_2})
  else()
    set(verdict "(no verdict)")
  endif()
  if(NOT verdict STREQUAL expected)
    string(APPEND wrong "${name}: ctest says ${verdict}, not ${expected}\n")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "${wrong}ctest's output:\n${said}")
endif()
message(STATUS "each of the fixture's runs has its verdict")
