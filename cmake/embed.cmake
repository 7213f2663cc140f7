# tv_embed_folder(TARGET t DIR folder HEADER header NAMESPACE ns FUNCTION fn)
# Compiles every file under `folder` into target `t`, reachable as ns::fn() declared in `header`
# (returning std::span<const core::EmbeddedFile>). The web interface, the ornament art and the
# fonts all come into the program this one way.
function(tv_embed_folder)
  cmake_parse_arguments(E "" "TARGET;DIR;HEADER;NAMESPACE;FUNCTION" "" ${ARGN})
  file(GLOB_RECURSE embedded CONFIGURE_DEPENDS ${E_DIR}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${E_FUNCTION}_data.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DDIR=${E_DIR} -DOUT=${out} -DHEADER=${E_HEADER} -DNAMESPACE=${E_NAMESPACE}
            -DFUNCTION=${E_FUNCTION} -P ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${embedded} ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
    COMMENT "Embedding ${E_DIR}")
  target_sources(${E_TARGET} PRIVATE ${out})
endfunction()
