// A picture's pixels kept on the X server, in a pixmap of the window's depth,
// so that the window is drawn from it (at a kept picture's return, at an
// exposure) with a copy on the server instead of an upload, and the card
// holds none of the converted pixels.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

namespace belvo::x11 {

// Sends `count` rows of `width` pixels (32-bit words of this machine, in the
// layout of `visual`) to `drawable` at (0, `top`), as an image.
void PutRows(Display* display, Drawable drawable, GC gc, Visual* visual, int depth, const uint32_t* rows, int width,
             int top, int count);

// Owns one pixmap and frees it when it goes, unless the connection is lost
// (nothing is sent on a dead connection). Its owner must go before the
// connection closes.
class WindowPixmap {
 public:
  WindowPixmap() = default;
  // A `width` x `height` pixmap of `depth` on `drawable`'s screen, its
  // pixels undefined until they are put.
  WindowPixmap(Display* display, Drawable drawable, int depth, int width, int height);
  ~WindowPixmap() { Free(); }
  WindowPixmap(WindowPixmap&& other) noexcept { *this = static_cast<WindowPixmap&&>(other); }
  WindowPixmap& operator=(WindowPixmap&& other) noexcept;
  WindowPixmap(const WindowPixmap&) = delete;
  WindowPixmap& operator=(const WindowPixmap&) = delete;

  Pixmap id() const { return pixmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // What the server holds for it.
  size_t bytes() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4; }

  // Copies the part (x, y, width, height), clipped to the pixmap, to the same
  // place of `window`.
  void CopyTo(Window window, GC gc, int x, int y, int width, int height) const;

 private:
  void Free();

  Display* display_ = nullptr;
  Pixmap pixmap_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace belvo::x11
