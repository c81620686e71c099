// Whether a text fits the bubble: measured with the layer's own DrawTextA
// (DT_CALCRECT) in the face and size the card asks for, at 96 dpi, on a
// headless screen. On Windows the card gets its own face, whose metrics
// differ, so a text that does not fit here is only a warning.
#pragma once

#include <string>

namespace cardmaker {

// The text rectangle inside the bubble's body.
inline constexpr int kTextAreaWidth = 278;
inline constexpr int kTextAreaHeight = 160;

struct TextExtent {
  int width = 0;
  int height = 0;
};

class TextMeasure {
 public:
  TextMeasure();
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  // The wrapped block of a text as the card draws it (without its "@").
  TextExtent Measure(const std::string& cp1251) const;
  // The family the layer draws with in place of the card's requested face.
  const std::string& Face() const { return face_; }

 private:
  struct State;
  State* state_;
  std::string face_;
};

}  // namespace cardmaker
