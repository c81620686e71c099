# belvo_render_takes(OUTPUT <file.takes> TUNE <tune.mid> SPANS <from:to>... [SOUNDFONT <file>]
#                    [TAKETOOL <program>] [PACKED])
#
# A build step that renders the takes of a tune's plays with taketool
# (tools/taketool), for a program that plays takes instead of synthesizing
# (the page's raw takes file; PACKED: compressed with FLAC, natively). Spans are in the tune's default time format, as MCI_PLAY's
# dwFrom and dwTo give them: the card plays sixteenths 50:127, then 1:127.
# Without SOUNDFONT the one the desktop finds is used (BELVO_SOUNDFONT, or
# the distribution's). Without TAKETOOL the build's own taketool target
# renders them; a cross build (the page) names the host build's program.
function(belvo_render_takes)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "PACKED" "OUTPUT;TUNE;SOUNDFONT;TAKETOOL" "SPANS")
  if(NOT ARG_OUTPUT OR NOT ARG_TUNE OR NOT ARG_SPANS)
    message(FATAL_ERROR "belvo_render_takes needs OUTPUT, TUNE and SPANS")
  endif()
  set(options)
  if(ARG_PACKED)
    list(APPEND options --packed)
  endif()
  foreach(span IN LISTS ARG_SPANS)
    list(APPEND options --span ${span})
  endforeach()
  if(NOT ARG_TAKETOOL)
    set(ARG_TAKETOOL taketool)
  endif()
  set(depends ${ARG_TAKETOOL} ${ARG_TUNE})
  if(ARG_SOUNDFONT)
    list(APPEND options --soundfont ${ARG_SOUNDFONT})
    list(APPEND depends ${ARG_SOUNDFONT})
  endif()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${ARG_TAKETOOL} ${options} ${ARG_TUNE} ${ARG_OUTPUT}
    DEPENDS ${depends}
    COMMENT "Rendering the takes of ${ARG_TUNE}"
    VERBATIM)
endfunction()
