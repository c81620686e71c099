# The card's resources in the Linux and web executables, built as for
# Belvo3.exe: windres compiles ${BELVO_RES_DIR}/Belvo3.rc into a .res file,
# assetcheck holds its items against the card's catalogue (a broken asset
# stops the build here), and the object library `module_res` carries the .res
# bytes, as they are, into each executable that links it (kernel32 reads
# them): through the assembler on Linux, as a generated C++ array on the web,
# whose assembler cannot include a file.

find_program(BELVO_WINDRES i686-w64-mingw32-windres)
if(NOT BELVO_WINDRES)
  message(FATAL_ERROR "the Linux build needs i686-w64-mingw32-windres for the card's resources "
                      "(Debian: binutils-mingw-w64-i686; scripts/install-deps installs it)")
endif()

set(BELVO_RC_FILE ${BELVO_RES_DIR}/Belvo3.rc)
set(BELVO_RES_FILE ${CMAKE_BINARY_DIR}/res/Belvo3.res)
# Whatever the script names lies in its folder; any change there rebuilds.
file(GLOB belvo_res_inputs CONFIGURE_DEPENDS ${BELVO_RES_DIR}/*)

# windres preprocesses the script with the host's compiler, so that the
# Linux build needs no cross compiler. The web build is cross-compiled: it
# takes the host's C++ compiler for that, and the assetcheck of the host's
# build (the default preset's, BELVO_ASSETCHECK). The .res takes its place only once
# it has passed the check, so a failed check fails every build until fixed.
# A card of one's own (cmake/CardFolder.cmake) brings a tune and a kiss of its
# choice, which the card maker has checked by the card's rules.
if(EMSCRIPTEN)
  find_program(BELVO_RC_PREPROCESSOR NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(BELVO_ASSETCHECK "${PROJECT_SOURCE_DIR}/build/tools/assetcheck/assetcheck"
      CACHE FILEPATH "The asset check of the host's build (the default preset's), for the web build")
  if(NOT EXISTS "${BELVO_ASSETCHECK}")
    message(FATAL_ERROR "the web build checks the card's resources with ${BELVO_ASSETCHECK}, which is missing; build it "
                        "with `cmake --preset default && cmake --build --preset default --target assetcheck`")
  endif()
  set(belvo_assetcheck ${BELVO_ASSETCHECK})
  set(belvo_assetcheck_target "")
else()
  set(BELVO_RC_PREPROCESSOR ${CMAKE_CXX_COMPILER})
  set(belvo_assetcheck $<TARGET_FILE:assetcheck>)
  set(belvo_assetcheck_target assetcheck)
endif()
set(belvo_assetcheck_mode "")
if(BELVO_CARD)
  set(belvo_assetcheck_mode --own-card)
endif()
add_custom_command(
  OUTPUT ${BELVO_RES_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/res
  COMMAND ${BELVO_WINDRES} --preprocessor=${BELVO_RC_PREPROCESSOR} --preprocessor-arg=-E --preprocessor-arg=-xc
          --preprocessor-arg=-DRC_INVOKED -O res -i Belvo3.rc -o ${BELVO_RES_FILE}.new
  COMMAND ${belvo_assetcheck} ${belvo_assetcheck_mode} ${BELVO_RES_FILE}.new ${BELVO_RC_FILE}
  COMMAND ${CMAKE_COMMAND} -E rename ${BELVO_RES_FILE}.new ${BELVO_RES_FILE}
  DEPENDS ${belvo_assetcheck_target} ${belvo_res_inputs}
  # windres starts the preprocessor through a shell with the script's path in
  # its command line: from the script's own folder that path is "Belvo3.rc",
  # and no folder name reaches the shell.
  WORKING_DIRECTORY ${BELVO_RES_DIR}
  COMMENT "Compiling and checking the card's resources (${BELVO_RC_FILE})"
  VERBATIM)
add_custom_target(belvo_res DEPENDS ${BELVO_RES_FILE})

if(EMSCRIPTEN)
  set(module_res_source ${CMAKE_BINARY_DIR}/res/module_res.cpp)
  set(module_res_template ${PROJECT_SOURCE_DIR}/platform/kernel32/module_res.cpp.in)
  add_custom_command(
    OUTPUT ${module_res_source}
    COMMAND ${CMAKE_COMMAND} -DINPUTS=${BELVO_RES_FILE} -DTEMPLATE=${module_res_template} -DOUTPUT=${module_res_source}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
    DEPENDS ${BELVO_RES_FILE} ${module_res_template} ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
    COMMENT "Embedding the card's resources as bytes"
    VERBATIM)
  add_library(module_res OBJECT ${module_res_source})
  target_link_libraries(module_res PRIVATE win32_headers)
  return()
endif()
configure_file(${PROJECT_SOURCE_DIR}/platform/kernel32/module_res.S.in ${CMAKE_BINARY_DIR}/res/module_res.S @ONLY)
add_library(module_res OBJECT ${CMAKE_BINARY_DIR}/res/module_res.S)
set_source_files_properties(${CMAKE_BINARY_DIR}/res/module_res.S PROPERTIES OBJECT_DEPENDS ${BELVO_RES_FILE})
add_dependencies(module_res belvo_res)
