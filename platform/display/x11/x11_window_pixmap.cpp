/*
 * Pixels travel to the server as an image that borrows the caller's rows, and redraws then copy
 * them from a pixmap already there. The pixmap id doubles as the ownership flag: at 0, copying and
 * freeing do nothing, which covers empty pictures and moved-from objects.
 */
#include "display/x11/x11_window_pixmap.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <utility>

#include "display/x11/x11_errors.h"

namespace belvo::x11 {

void PutRows(Display* display, Drawable drawable, GC gc, Visual* visual, int depth, const uint32_t* rows, int width,
             int top, int count) {
  if (width <= 0 || count <= 0) return;
  // The image wraps the rows without copying them. Its stride is width * 4, so the rows must be
  // packed with no gap between them.
  XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<uint32_t*>(rows)), static_cast<unsigned>(width),
                               static_cast<unsigned>(count), 32, width * 4);
  if (image == nullptr) return;
  // The pixels are this machine's 32-bit words; Xlib reorders them for the server.
  image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  XPutImage(display, drawable, gc, image, 0, 0, 0, top, static_cast<unsigned>(width), static_cast<unsigned>(count));
  // XDestroyImage frees whatever data still points to, so it must be cleared first.
  image->data = nullptr;  // the pixels stay the caller's
  XDestroyImage(image);
}

WindowPixmap::WindowPixmap(Display* display, Drawable drawable, int depth, int width, int height) {
  if (width <= 0 || height <= 0) return;
  display_ = display;
  width_ = width;
  height_ = height;
  pixmap_ = XCreatePixmap(display, drawable, static_cast<unsigned>(width), static_cast<unsigned>(height),
                          static_cast<unsigned>(depth));
}

WindowPixmap& WindowPixmap::operator=(WindowPixmap&& other) noexcept {
  if (this == &other) return *this;
  // The pixmap held so far is released before its id is overwritten, or it would stay on the
  // server.
  Free();
  display_ = std::exchange(other.display_, nullptr);
  pixmap_ = std::exchange(other.pixmap_, 0);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  return *this;
}

void WindowPixmap::CopyTo(Window window, GC gc, int x, int y, int width, int height) const {
  if (pixmap_ == 0) return;
  // The far edges are taken before x and y are clamped: x = -5 with width 20 ends at 15, so 15
  // columns are copied, not 20.
  int right = std::min(x + width, width_);
  int bottom = std::min(y + height, height_);
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (right <= x || bottom <= y) return;
  XCopyArea(display_, pixmap_, window, gc, x, y, static_cast<unsigned>(right - x), static_cast<unsigned>(bottom - y), x,
            y);
}

void WindowPixmap::Free() {
  if (pixmap_ == 0) return;
  if (!ConnectionLost()) XFreePixmap(display_, pixmap_);
  pixmap_ = 0;
}

}  // namespace belvo::x11
