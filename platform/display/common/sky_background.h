// The background of belvo3-sim's screen: a calm evening sky over the work
// area, lighter toward the screen's bottom, and the taskbar's grey around
// it. The page's test mode paints the same sky under the card's windows, so
// that its shots compare with belvo3-sim's pixel for pixel.
#pragma once

#include <cstdint>

namespace belvo {

// The sky at row `y` of a screen `screen_height` rows high, as red, green, blue.
inline void SkyAt(int y, int screen_height, uint8_t out[3]) {
  const int t = screen_height > 1 ? y * 255 / (screen_height - 1) : 0;
  out[0] = static_cast<uint8_t>(52 + t * 60 / 255);
  out[1] = static_cast<uint8_t>(78 + t * 70 / 255);
  out[2] = static_cast<uint8_t>(118 + t * 72 / 255);
}

// The taskbar, everywhere outside the work area.
inline constexpr uint8_t kTaskbarColour[3] = {34, 37, 44};

}  // namespace belvo
