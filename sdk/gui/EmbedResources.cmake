# qeb_embed_png_resources(TARGET DIR)
# Compiles every <id>.png of DIR into TARGET, so that the program or plug-in is
# one self-contained file, and registers each image under its numeric ID
# before main (or before the host's first call into the plug-in) runs.
# TARGET must link qeb_gui.
function(qeb_embed_png_resources target dir)
  file(GLOB pngs CONFIGURE_DEPENDS ${dir}/*.png)
  list(SORT pngs)
  string(JOIN "|" inputs ${pngs})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded_resources.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DINPUTS=${inputs}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_png.cmake
    DEPENDS ${pngs} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_png.cmake
    COMMENT "Embedding the PNG resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
