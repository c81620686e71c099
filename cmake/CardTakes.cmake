# The card's takes in a build whose tune sound plays takes rendered at build
# time (BELVO_TUNE_SOUND prerendered: the web's). The tune is the file that
# the card's resource script gives MELODY (${BELVO_RES_DIR}: the default
# card's melody.mid, or a card folder's tune.mid as the card maker places
# it); its takes are rendered by the host build's taketool (BELVO_TAKETOOL)
# for the spans the card plays (src/Melody.cpp: sixteenths 50 to 127 first,
# then 1 to 127), and built into the program as bytes (EmbedBytes.cmake).
# The object library `card_takes` hands them to the tune sound before main
# (platform/audio/midi/card_takes.cpp.in): a program plays the tune by
# linking it; the page carries them compressed instead
# (platform/display/web, target card_takes_file). Include after
# ModuleResources (BELVO_RC_FILE).
include(RenderTakes)

set(BELVO_TAKETOOL "${PROJECT_SOURCE_DIR}/build/tools/taketool/taketool"
    CACHE FILEPATH "The take renderer of the host's build (the default preset's), for the web build")
if(NOT EXISTS "${BELVO_TAKETOOL}")
  message(FATAL_ERROR "the web build renders the card's takes with ${BELVO_TAKETOOL}, which is missing; build it "
                      "with `cmake --preset default && cmake --build --preset default --target taketool`")
endif()

file(STRINGS "${BELVO_RC_FILE}" melody_lines REGEX "^[ \t]*MELODY[ \t]+RCDATA[ \t]+\"[^\"]+\"")
list(LENGTH melody_lines melody_count)
if(NOT melody_count EQUAL 1)
  message(FATAL_ERROR "${BELVO_RC_FILE}: one MELODY RCDATA \"FILE\" line is needed for the card's takes")
endif()
string(REGEX REPLACE "^[ \t]*MELODY[ \t]+RCDATA[ \t]+\"([^\"]+)\".*" "\\1" melody_name "${melody_lines}")
get_filename_component(belvo_tune_file "${melody_name}" ABSOLUTE BASE_DIR "${BELVO_RES_DIR}")

set(BELVO_TAKES_FILE ${CMAKE_BINARY_DIR}/res/card.takes)
belvo_render_takes(
  OUTPUT ${BELVO_TAKES_FILE}
  TUNE ${belvo_tune_file}
  SPANS 50:127 1:127
  TAKETOOL ${BELVO_TAKETOOL})

# The file alone, for what reads it elsewhere (the page's compressed takes);
# card_takes below builds after it, so the takes are rendered once.
add_custom_target(card_takes_file DEPENDS ${BELVO_TAKES_FILE})

set(card_takes_source ${CMAKE_BINARY_DIR}/res/card_takes.cpp)
set(card_takes_template ${PROJECT_SOURCE_DIR}/platform/audio/midi/card_takes.cpp.in)
add_custom_command(
  OUTPUT ${card_takes_source}
  COMMAND ${CMAKE_COMMAND} -DINPUTS=${BELVO_TAKES_FILE} -DTEMPLATE=${card_takes_template} -DOUTPUT=${card_takes_source}
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
  DEPENDS ${BELVO_TAKES_FILE} ${card_takes_template} ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
  COMMENT "Embedding the card's takes as bytes"
  VERBATIM)
add_library(card_takes OBJECT ${card_takes_source})
target_link_libraries(card_takes PRIVATE belvo_midi_prerendered)
add_dependencies(card_takes card_takes_file)
