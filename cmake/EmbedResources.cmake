# belvo_embed_resources(TARGET RCFILE)
#
# Embeds the resources of RCFILE into TARGET on Linux, as windres does into the
# .exe on Windows: tools/rcembed checks every asset against the catalogue and
# writes ${CMAKE_CURRENT_BINARY_DIR}/<TARGET>_resources.cpp, which defines
# belvo_module_resources. Call it in the directory that defines TARGET, after
# add_subdirectory(tools/rcembed).

function(belvo_embed_resources target rc_file)
  if(NOT TARGET rcembed)
    message(FATAL_ERROR "belvo_embed_resources: add_subdirectory(tools/rcembed) first")
  endif()
  get_filename_component(rc_path "${rc_file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(rc_dir "${rc_path}" DIRECTORY)

  # Editing the rc re-runs CMake, so that the asset list below stays current.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${rc_path}")

  # The files the rc names: the quoted third word of each `NAME TYPE "file"`
  # line. Block comments go first; a // line never matches. Characters that
  # CMake lists treat specially are neutralised before splitting into lines.
  file(READ "${rc_path}" rc_text)
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " rc_text "${rc_text}")
  string(REGEX REPLACE "[][;]" "_" rc_text "${rc_text}")
  string(REPLACE "\n" ";" rc_lines "${rc_text}")
  set(assets "")
  foreach(line IN LISTS rc_lines)
    if(line MATCHES "^[ \t]*[A-Za-z0-9_]+[ \t]+(\"[^\"]*\"|[A-Za-z0-9_]+)[ \t]+\"([^\"]*)\"")
      string(REPLACE "\\\\" "/" asset "${CMAKE_MATCH_2}")
      get_filename_component(asset "${asset}" ABSOLUTE BASE_DIR "${rc_dir}")
      list(APPEND assets "${asset}")
    endif()
  endforeach()

  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  # Run from the source root so that messages name files as res/image1.bmp.
  # rcembed leaves an unchanged output untouched, so nothing recompiles then.
  add_custom_command(
    OUTPUT "${output}"
    COMMAND $<TARGET_FILE:rcembed> "${rc_path}" "${output}"
    DEPENDS rcembed "${rc_path}" ${assets}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    COMMENT "Embedding the resources of ${rc_file} into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/platform")
endfunction()
