# cmake -DTEXTS=texts.txt -DOUTPUT=card_texts.h -P CardTexts.cmake
#
# Turns the card's texts into the header that WindowMessage.cpp includes:
# the sixteen texts kText0..kText15 and kFarewell, as UTF-8 literals that
# ToCp1251 (src/Cp1251.h) converts to code page 1251 while compiling, so the
# Linux and the Windows build get the same bytes from one file; and which of
# them are drawn in red (kTextRed, kFarewellRed).
#
# texts.txt is UTF-8: seventeen blocks, the farewell last, each pair
# separated by a line that holds only "---". A line break inside a block is
# the card's line break (byte 13). A block that begins with "!", or with "@!"
# for a text that brings up the photo, is drawn in red; that "!" is left out
# of the text. Everything else is taken as written. The
# card maker's checker (tools/cardmaker) says what is wrong with a file in
# detail; this script only refuses one that it cannot turn into the header.
cmake_minimum_required(VERSION 3.25)

# A byte-order mark, as some editors write it, is not part of the first text.
file(READ "${TEXTS}" mark LIMIT 3 HEX)
if(mark STREQUAL "efbbbf")
  file(READ "${TEXTS}" content OFFSET 3)
else()
  file(READ "${TEXTS}" content)
endif()
string(REPLACE "\r\n" "\n" content "${content}")
# The line break that ends the last block is not part of it.
string(REGEX REPLACE "\n$" "" content "${content}")
set(content "${content}\n")

set(blocks_source "")
set(red_flags "")
set(count 0)
# Each block is taken from just after a line break up to the next "\n---\n".
set(rest "\n${content}")
while(TRUE)
  string(FIND "${rest}" "\n---\n" at)
  if(at EQUAL -1)
    string(LENGTH "${rest}" length)
    math(EXPR length "${length} - 2")
  else()
    math(EXPR length "${at} - 1")
  endif()
  set(block "")
  if(length GREATER 0)
    string(SUBSTRING "${rest}" 1 ${length} block)
  endif()
  if(NOT at EQUAL -1)
    math(EXPR next "${at} + 4")
    string(SUBSTRING "${rest}" ${next} -1 rest)
  endif()
  # The red mark stands first, or right after the photo's "@", which stays.
  set(red "false")
  if(block MATCHES "^@!")
    string(SUBSTRING "${block}" 2 -1 block)
    set(block "@${block}")
    set(red "true")
  elseif(block MATCHES "^!")
    string(SUBSTRING "${block}" 1 -1 block)
    set(red "true")
  endif()
  string(REPLACE "\\" "\\\\" block "${block}")
  string(REPLACE "\"" "\\\"" block "${block}")
  string(REPLACE "\n" "\\r" block "${block}")
  if(count LESS 16)
    set(name "kText${count}")
    if(count GREATER 0)
      string(APPEND red_flags ", ")
    endif()
    string(APPEND red_flags "${red}")
  else()
    set(name "kFarewell")
    set(farewell_red "${red}")
  endif()
  string(APPEND blocks_source "constexpr auto ${name} = ToCp1251(u8\"${block}\");\n")
  math(EXPR count "${count} + 1")
  if(at EQUAL -1)
    break()
  endif()
endwhile()

if(NOT count EQUAL 17)
  message(FATAL_ERROR "${TEXTS}: holds ${count} blocks; the card takes 17 (sixteen texts and the farewell)")
endif()

set(header "// Made by cmake/CardTexts.cmake from ${TEXTS}; edit that file instead.\n")
# ToCp1251 comes from Cp1251.h, which the including file has included first.
string(APPEND header "#pragma once\n\nnamespace {\n${blocks_source}")
string(APPEND header "// Drawn in red: the texts whose block began with \"!\".\n")
string(APPEND header "constexpr bool kTextRed[16] = {${red_flags}};\n")
string(APPEND header "constexpr bool kFarewellRed = ${farewell_red};\n}  // namespace\n")
file(WRITE "${OUTPUT}" "${header}")
