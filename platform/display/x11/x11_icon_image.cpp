/*
 * Flattens decoded icon images into one list of longs, the form in which WriteLongs hands 32-bit
 * property items to Xlib.
 */
#include "display/x11/x11_icon_image.h"

namespace belvo::x11 {

std::vector<unsigned long> NetWmIcon(const std::vector<ArgbImage>& images) {
  std::vector<unsigned long> cardinals;
  for (const ArgbImage& image : images) {
    cardinals.push_back(static_cast<unsigned long>(image.width));
    cardinals.push_back(static_cast<unsigned long>(image.height));
    cardinals.insert(cardinals.end(), image.pixels.begin(), image.pixels.end());
  }
  return cardinals;
}

}  // namespace belvo::x11
