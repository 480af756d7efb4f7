# What the wrapper's benchmark needs: the host stand-in, the builds' bundles
# and the plug-ins it hosts (each optional; a missing one is skipped).
target_link_libraries(qeb_bench PRIVATE dpl_host ${CMAKE_DL_LIBS})
target_include_directories(qeb_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/wrapper/mock)
target_compile_definitions(qeb_bench PRIVATE QEB_BUNDLES_DIR="${QEB_WRAPPER_BUNDLES_DIR}")
add_dependencies(qeb_bench ${QEB_WRAPPER_TARGETS})
if(TARGET qeb_mock_vst)
  target_compile_definitions(qeb_bench PRIVATE QEB_MOCK_VST="$<TARGET_FILE:qeb_mock_vst>")
  add_dependencies(qeb_bench qeb_mock_vst)
endif()
if(TARGET glowmere2_vst)
  target_compile_definitions(qeb_bench PRIVATE QEB_GLOWMERE2_SO="$<TARGET_FILE:glowmere2_vst>")
  add_dependencies(qeb_bench glowmere2_vst)
endif()
