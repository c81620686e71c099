// One pixel of a layered window over what is below it, as a compositor
// blends it: the premultiplied picture's pixel scaled by the window's
// constant alpha, over the screen's colour. The displays that composite in
// memory (the headless screen, the page's) share it, so their pixels agree.
#pragma once

#include <cstdint>

namespace belvo {

// `value` x `alpha` / 255, rounded to nearest.
inline int ScaleByAlpha(int value, int alpha) { return (value * alpha + 127) / 255; }

// Blends the premultiplied blue, green, red, alpha `source` with
// `constant_alpha` over `rgb` (red, green, blue).
inline void BlendPremultipliedOver(uint8_t* rgb, const uint8_t* source, int constant_alpha) {
  const int alpha = ScaleByAlpha(source[3], constant_alpha);
  if (alpha == 0) return;
  for (int c = 0; c < 3; ++c)
    rgb[c] = static_cast<uint8_t>(ScaleByAlpha(source[2 - c], constant_alpha) + ScaleByAlpha(rgb[c], 255 - alpha));
}

}  // namespace belvo
