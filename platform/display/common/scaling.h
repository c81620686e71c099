// A scaled desktop as the card sees it: the card does not declare itself
// aware of the screen's resolution, so, as Windows does for such a program,
// it is told 96 dots per inch and a screen in its own 96-dpi pixels, and the
// display grows every picture, place and size by the desktop's factor and
// takes input back down by it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/display.h"
#include "win32.h"

namespace belvo {

// The factor a desktop asks for, as it is applied: factors below 1.25 (and
// nonsense) are 1, so a desktop at 110 dpi shows the card pixel for pixel.
double EffectiveScale(double factor);

// Positions and sizes between the card's pixels and the screen's.
struct DesktopScale {
  double factor = 1.0;

  bool identity() const { return factor == 1.0; }
  // Screen pixels for a length or position of the card's, rounded.
  int ToScreen(int card) const;
  // The card's pixel that holds a screen pixel (a click lands inside it).
  int ToCardPixel(int screen) const;
  // A length or edge of the screen's in the card's pixels, rounded.
  int ToCard(int screen) const;
  // A window's rectangle on the screen: its corner and its size are each
  // scaled, so a picture of the window's size fills it exactly.
  RECT ToScreen(const RECT& card) const;
  // A rectangle of the screen's (a work area, a monitor) edge by edge.
  RECT ToCard(const RECT& screen) const;
};

// Premultiplied BGRA, rows top-down, 4 x width bytes a row.
struct ScaledPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// The picture at the screen's size, filtered bilinearly on its premultiplied
// values (so no colour bleeds out of transparent pixels); the constant
// alpha is left to the caller.
ScaledPicture ScalePicture(const PushedPicture& picture, const DesktopScale& scale);

}  // namespace belvo
