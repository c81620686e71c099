# belvo_render_takes(OUTPUT <file.takes> TUNE <tune.mid> SPANS <from:to>... [SOUNDFONT <file>])
#
# A build step that renders the takes of a tune's plays with taketool
# (tools/taketool), for a build that plays takes instead of synthesizing
# (the page). Spans are in the tune's default time format, as MCI_PLAY's
# dwFrom and dwTo give them: the card plays sixteenths 50:127, then 1:127.
# Without SOUNDFONT the one the desktop finds is used (BELVO_SOUNDFONT, or
# the distribution's).
function(belvo_render_takes)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "OUTPUT;TUNE;SOUNDFONT" "SPANS")
  if(NOT ARG_OUTPUT OR NOT ARG_TUNE OR NOT ARG_SPANS)
    message(FATAL_ERROR "belvo_render_takes needs OUTPUT, TUNE and SPANS")
  endif()
  set(options)
  foreach(span IN LISTS ARG_SPANS)
    list(APPEND options --span ${span})
  endforeach()
  set(depends taketool ${ARG_TUNE})
  if(ARG_SOUNDFONT)
    list(APPEND options --soundfont ${ARG_SOUNDFONT})
    list(APPEND depends ${ARG_SOUNDFONT})
  endif()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND taketool ${options} ${ARG_TUNE} ${ARG_OUTPUT}
    DEPENDS ${depends}
    COMMENT "Rendering the takes of ${ARG_TUNE}"
    VERBATIM)
endfunction()
