/*
 * Copies a rectangle of the X root window into an image, then counts its light pixels or returns
 * them as RGB bytes. Both readers use the connection opened by the constructor and pass each pixel
 * through Channel, so they follow the image's own colour masks instead of assuming a layout.
 */
#include "windows/screen_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace belvo::wine {
namespace {

// The 8-bit value of one colour channel of a pixel, given the visual's mask.
int Channel(unsigned long pixel, unsigned long mask) {
  // A zero mask has no set bit for the loop below to stop at, and would make the division one by
  // zero.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  unsigned long top = mask >> shift;
  // Scales the channel's full range to 0..255: mask 0xF800 gives shift 11 and top 31, so a channel
  // value of 16 becomes 16 * 255 / 31 = 131.
  return static_cast<int>(((pixel >> shift) & top) * 255 / top);
}

}  // namespace

ScreenPixels::ScreenPixels(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {}

ScreenPixels::~ScreenPixels() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

int ScreenPixels::CountLight(const Rect& area, const Rect& skip, int level) {
  // -1 keeps an unreadable screen apart from a count of zero.
  if (display_ == nullptr || area.width <= 0 || area.height <= 0) return -1;
  XImage* image =
      XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  int count = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      // `skip` is in screen coordinates while x and y count from the image's corner, hence the
      // added offset.
      if (skip.Contains(area.x + x, area.y + y)) continue;
      unsigned long pixel = XGetPixel(image, x, y);
      if (Channel(pixel, image->red_mask) >= level && Channel(pixel, image->green_mask) >= level &&
          Channel(pixel, image->blue_mask) >= level)
        ++count;
    }
  }
  XDestroyImage(image);
  return count;
}

std::vector<unsigned char> ScreenPixels::Rgb(const Rect& area) {
  std::vector<unsigned char> rgb;
  if (display_ == nullptr || area.width <= 0 || area.height <= 0) return rgb;
  XImage* image =
      XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
  if (image == nullptr) return rgb;
  rgb.reserve(static_cast<size_t>(area.width) * area.height * 3);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      rgb.push_back(static_cast<unsigned char>(Channel(pixel, image->red_mask)));
      rgb.push_back(static_cast<unsigned char>(Channel(pixel, image->green_mask)));
      rgb.push_back(static_cast<unsigned char>(Channel(pixel, image->blue_mask)));
    }
  }
  // Frees the pixel data along with the image structure.
  XDestroyImage(image);
  return rgb;
}

}  // namespace belvo::wine
