# The card's takes, rendered at build time by taketool (tools/taketool) with
# the desktop's own take renderer. The tune is the file that the card's
# resource script gives MELODY (${BELVO_RES_DIR}: the default card's
# melody.mid, or a card folder's tune.mid as the card maker places it); its
# takes are rendered for the spans the card plays (src/Melody.cpp:
# sixteenths 50 to 127 first, then 1 to 127). The object library
# `card_takes` hands them to the tune's sound before main: a program plays
# the tune from them by linking it.
#   natively: packed losslessly with FLAC (formats/packed_takes.h), carried
#     in the executable through the assembler (.incbin), and played instead of
#     FluidSynth for that tune (audio/midi/built_takes.h); rendered with the
#     SoundFont BELVO_TAKES_SOUNDFONT, which any change of re-renders;
#   on the web (BELVO_TUNE_SOUND prerendered): rendered by the host build's
#     taketool (BELVO_TAKETOOL) as a raw takes file, built into the program as
#     bytes (EmbedBytes.cmake; platform/audio/midi/card_takes.cpp.in); the
#     page carries them compressed instead (platform/display/web, target
#     card_takes_file).
# Include after ModuleResources (BELVO_RC_FILE).
include(RenderTakes)

file(STRINGS "${BELVO_RC_FILE}" melody_lines REGEX "^[ \t]*MELODY[ \t]+RCDATA[ \t]+\"[^\"]+\"")
list(LENGTH melody_lines melody_count)
if(NOT melody_count EQUAL 1)
  message(FATAL_ERROR "${BELVO_RC_FILE}: one MELODY RCDATA \"FILE\" line is needed for the card's takes")
endif()
string(REGEX REPLACE "^[ \t]*MELODY[ \t]+RCDATA[ \t]+\"([^\"]+)\".*" "\\1" melody_name "${melody_lines}")
get_filename_component(belvo_tune_file "${melody_name}" ABSOLUTE BASE_DIR "${BELVO_RES_DIR}")

if(NOT EMSCRIPTEN)
  # The SoundFont the desktop would find first (audio/midi/sound_font.h),
  # unless BELVO_SOUNDFONT names one.
  if(DEFINED ENV{BELVO_SOUNDFONT})
    set(belvo_found_soundfont "$ENV{BELVO_SOUNDFONT}")
  else()
    find_file(belvo_found_soundfont NAMES FluidR3_GM.sf2 TimGM6mb.sf2 default-GM.sf2 FluidR3_GM.sf3 TimGM6mb.sf3
              default-GM.sf3 PATHS /usr/share/sounds/sf2 /usr/share/soundfonts NO_DEFAULT_PATH NO_CACHE)
  endif()
  set(BELVO_TAKES_SOUNDFONT "${belvo_found_soundfont}" CACHE FILEPATH "The SoundFont the card's takes are rendered with")
  if(NOT EXISTS "${BELVO_TAKES_SOUNDFONT}")
    message(FATAL_ERROR "the card's takes are rendered with a General MIDI SoundFont, and none is there "
                        "(Debian: timgm6mb-soundfont; scripts/install-deps installs it; or set BELVO_TAKES_SOUNDFONT)")
  endif()
  set(BELVO_PACKED_TAKES_FILE ${CMAKE_BINARY_DIR}/res/card.takes.flac)
  belvo_render_takes(
    OUTPUT ${BELVO_PACKED_TAKES_FILE}
    TUNE ${belvo_tune_file}
    SPANS 50:127 1:127
    SOUNDFONT ${BELVO_TAKES_SOUNDFONT}
    PACKED)
  add_custom_target(card_takes_file DEPENDS ${BELVO_PACKED_TAKES_FILE})
  configure_file(${PROJECT_SOURCE_DIR}/platform/audio/midi/card_takes.S.in ${CMAKE_BINARY_DIR}/res/card_takes.S @ONLY)
  add_library(card_takes OBJECT ${CMAKE_BINARY_DIR}/res/card_takes.S
                                ${PROJECT_SOURCE_DIR}/platform/audio/midi/card_takes_built.cpp)
  set_source_files_properties(${CMAKE_BINARY_DIR}/res/card_takes.S PROPERTIES OBJECT_DEPENDS ${BELVO_PACKED_TAKES_FILE})
  target_link_libraries(card_takes PRIVATE belvo_midi)
  add_dependencies(card_takes card_takes_file)
  return()
endif()

set(BELVO_TAKETOOL "${PROJECT_SOURCE_DIR}/build/tools/taketool/taketool"
    CACHE FILEPATH "The take renderer of the host's build (the default preset's), for the web build")
if(NOT EXISTS "${BELVO_TAKETOOL}")
  message(FATAL_ERROR "the web build renders the card's takes with ${BELVO_TAKETOOL}, which is missing; build it "
                      "with `cmake --preset default && cmake --build --preset default --target taketool`")
endif()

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
