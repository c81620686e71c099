// What the screen shows, read straight from the X server: without a
// compositing manager the root window's image is what a person sees.
#pragma once

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace belvo::wine {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool Contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
};

class ScreenPixels {
 public:
  explicit ScreenPixels(const std::string& display_name);
  ~ScreenPixels();
  ScreenPixels(const ScreenPixels&) = delete;
  ScreenPixels& operator=(const ScreenPixels&) = delete;
  bool ok() const { return display_ != nullptr; }

  // Pixels of `area`, outside `skip`, whose red, green and blue are all at
  // least `level`: the bubble's pale fill, never the dark screen or the red heart.
  int CountLight(const Rect& area, const Rect& skip, int level = 200);
  // The pixels of `area` as 8-bit red, green, blue, top row first; empty
  // when the screen cannot be read.
  std::vector<unsigned char> Rgb(const Rect& area);

 private:
  Display* display_ = nullptr;
};

}  // namespace belvo::wine
