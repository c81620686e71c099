#include "gdi32/line_breaking.h"

namespace belvo::gdi {
namespace {

constexpr char32_t kSpace = U' ';
constexpr char32_t kCarriageReturn = U'\r';
constexpr char32_t kLineFeed = U'\n';

bool EndsParagraph(char32_t c) { return c == kCarriageReturn || c == kLineFeed; }

class Breaker {
 public:
  Breaker(std::u32string_view text, int max_width, const MeasureRun& measure)
      : text_(text), max_width_(max_width), measure_(measure) {}

  void WholeParagraph(size_t begin, size_t end) { Emit(begin, end); }

  // Words are runs of anything but ordinary spaces; a no-break space is
  // part of its word.
  void WrappedParagraph(size_t begin, size_t end) {
    size_t first_word = SkipSpaces(begin, end);
    if (first_word == end) {
      Emit(begin, begin);  // nothing but spaces: an empty line
      return;
    }
    // Spaces that open a paragraph are kept; the first word stays on its
    // line however wide it is.
    size_t line_begin = begin;
    size_t line_end = EndOfWord(first_word, end);
    while (true) {
      size_t next_word = SkipSpaces(line_end, end);
      if (next_word == end) break;
      size_t next_end = EndOfWord(next_word, end);
      if (Measure(line_begin, next_end) > max_width_) {
        Emit(line_begin, line_end);
        line_begin = next_word;
      }
      line_end = next_end;
    }
    Emit(line_begin, line_end);
  }

  std::vector<TextLine> Take() { return std::move(lines_); }

 private:
  size_t SkipSpaces(size_t i, size_t end) const {
    while (i < end && text_[i] == kSpace) ++i;
    return i;
  }
  size_t EndOfWord(size_t i, size_t end) const {
    while (i < end && text_[i] != kSpace) ++i;
    return i;
  }
  int Measure(size_t begin, size_t end) const { return begin == end ? 0 : measure_(text_.substr(begin, end - begin)); }
  void Emit(size_t begin, size_t end) { lines_.push_back({begin, end, Measure(begin, end)}); }

  std::u32string_view text_;
  int max_width_;
  const MeasureRun& measure_;
  std::vector<TextLine> lines_;
};

}  // namespace

std::vector<TextLine> BreakLines(std::u32string_view text, int max_width, bool word_break, const MeasureRun& measure) {
  Breaker breaker(text, max_width, measure);
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = begin;
    while (end < text.size() && !EndsParagraph(text[end])) ++end;
    if (word_break) {
      breaker.WrappedParagraph(begin, end);
    } else {
      breaker.WholeParagraph(begin, end);
    }
    if (end == text.size()) break;
    // CR LF is one break.
    begin = end + 1;
    if (text[end] == kCarriageReturn && begin < text.size() && text[begin] == kLineFeed) ++begin;
  }
  return breaker.Take();
}

}  // namespace belvo::gdi
