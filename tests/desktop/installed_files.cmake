# Installs the build into a fresh prefix and checks what a desktop needs:
# the program, its menu entry and its icon at 16, 32 and 48 pixels.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P installed_files.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

if(NOT EXISTS ${PREFIX}/bin/belvo3)
  message(FATAL_ERROR "bin/belvo3 is not installed")
endif()

set(entry ${PREFIX}/share/applications/belvo3.desktop)
if(NOT EXISTS ${entry})
  message(FATAL_ERROR "share/applications/belvo3.desktop is not installed")
endif()
file(STRINGS ${entry} lines)
foreach(wanted "[Desktop Entry]" "Type=Application" "Name=Belvo" "Exec=belvo3" "Icon=belvo3" "Categories=Amusement;")
  list(FIND lines "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks the line '${wanted}'")
  endif()
endforeach()

# A PNG's header: the signature, then IHDR with the width and height.
foreach(size 16 32 48)
  set(icon ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/belvo3.png)
  if(NOT EXISTS ${icon})
    message(FATAL_ERROR "the ${size}x${size} icon is not installed")
  endif()
  file(READ ${icon} head LIMIT 26 HEX)
  math(EXPR side "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${side}" 2 -1 side)
  string(LENGTH "${side}" digits)
  if(digits EQUAL 1)
    set(side "0${side}")
  endif()
  # signature, IHDR length and name, width, height, 8 bits, RGBA
  set(expected "89504e470d0a1a0a0000000d49484452000000${side}000000${side}0806")
  if(NOT head STREQUAL expected)
    message(FATAL_ERROR "the ${size}x${size} icon is not a ${size}x${size} RGBA PNG: ${head}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
