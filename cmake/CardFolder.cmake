# A card of one's own: cmake -DBELVO_CARD=DIR (make card CARD=DIR).
#
# While configuring, the card maker (tools/cardmaker, from the default
# build: BELVO_CARDMAKER) checks every file of DIR and writes the card's
# resource folder, the default card's res/ with DIR's files in place of its
# own; BELVO_RES_DIR then points there, for the Linux and the Windows build
# alike. A problem with the folder stops the configuration with the card
# maker's lines; a change to a file of the folder configures again.
set(BELVO_CARD "" CACHE PATH "A card folder to build the card from (empty: the default card)")
set(BELVO_CARDMAKER "${PROJECT_SOURCE_DIR}/build/tools/cardmaker/cardmaker"
    CACHE FILEPATH "The card maker that checks BELVO_CARD (built by the default preset)")

if(BELVO_CARD)
  get_filename_component(card_dir "${BELVO_CARD}" ABSOLUTE BASE_DIR "${CMAKE_BINARY_DIR}")
  if(NOT EXISTS "${BELVO_CARDMAKER}")
    message(FATAL_ERROR "BELVO_CARD: the card maker ${BELVO_CARDMAKER} is missing; build it first with "
                        "`cmake --preset default && cmake --build --preset default --target cardmaker`")
  endif()
  set(card_res "${CMAKE_BINARY_DIR}/card-res")
  file(REMOVE_RECURSE "${card_res}")
  execute_process(
    COMMAND "${BELVO_CARDMAKER}" resources "${card_dir}" "${PROJECT_SOURCE_DIR}/res" "${card_res}"
    RESULT_VARIABLE card_result
    ERROR_VARIABLE card_lines)
  if(card_lines)
    message(STATUS "The card folder ${card_dir}:\n${card_lines}")
  endif()
  if(NOT card_result EQUAL 0)
    message(FATAL_ERROR "The card folder ${card_dir} cannot be built (the card maker's lines above)")
  endif()
  file(GLOB card_files CONFIGURE_DEPENDS "${card_dir}/*")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${card_files})
  set(BELVO_RES_DIR "${card_res}" CACHE PATH "The card's assets, texts.txt and Belvo3.rc" FORCE)
endif()
if(NOT BELVO_CARD AND BELVO_RES_DIR STREQUAL "${CMAKE_BINARY_DIR}/card-res")
  # The card folder was taken away again: back to the default card.
  set(BELVO_RES_DIR "${PROJECT_SOURCE_DIR}/res" CACHE PATH "The card's assets, texts.txt and Belvo3.rc" FORCE)
endif()
