// texts.txt: the card's sixteen texts and its farewell, in UTF-8.
//
// Blocks are separated by a line that holds only "---"; the farewell comes
// last. A line break inside a block is the card's line break (byte 13), a
// no-break space is written as U+00A0, a text that begins with "@" brings up
// the photo, and one that begins with "!" (after the "@", if any) is drawn in
// red, without that "!". The same rules as cmake/CardTexts.cmake, which
// turns the file into the card's constants.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cardmaker/problems.h"

namespace cardmaker {

inline constexpr int kTextBlocks = 17;

struct TextBlock {
  int number = 0;      // 1-based
  int first_line = 0;  // 1-based line of the file
  std::string cp1251;  // the text as the card stores it: its "@" kept, its red mark left out
  bool red = false;    // drawn in red
};

// Every block, in code page 1251; a character outside the code page, bytes
// that are not UTF-8, a count other than 17, a red mark with no text after
// it and one before the photo's "@" are problems of `shown`.
std::vector<TextBlock> ReadTextBlocks(std::string_view utf8, const std::string& shown, Findings& findings);

}  // namespace cardmaker
