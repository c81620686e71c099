// Splitting a text into the lines DrawTextA draws.
//
// A carriage return, a line feed, or the two together always end a line.
// With word breaking a line also ends at an ordinary space when the next
// word would not fit; a no-break space belongs to its word and never ends a
// line. A word wider than the width stays whole on a line of its own. The
// spaces a wrapped line breaks at, and those ending a wrapped paragraph, are
// neither drawn nor measured. An empty text has no lines; a break at the
// very end of the text starts none either.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace belvo::gdi {

struct TextLine {
  size_t begin = 0;  // the line is text[begin, end)
  size_t end = 0;
  int width = 0;  // as measured for the whole run
};

// The width in pixels of a run of characters drawn side by side.
using MeasureRun = std::function<int(std::u32string_view run)>;

std::vector<TextLine> BreakLines(std::u32string_view text, int max_width, bool word_break, const MeasureRun& measure);

}  // namespace belvo::gdi
