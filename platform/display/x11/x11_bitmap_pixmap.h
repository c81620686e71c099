// A pixmap of depth 1 for the window's shape, made and filled by the protocol
// requests alone. XCreatePixmap and XPutImage, for depth 1, also tell the
// cursor library about the bitmap (in case it becomes a cursor), loading that
// library and asking the server about its extensions the first time: a
// millisecond or so before the card's first window can be mapped, for a
// bitmap no cursor is made from.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace belvo::x11 {

Pixmap CreateBitmapPixmap(Display* display, Drawable drawable, unsigned width, unsigned height);

// Writes rows of `stride` bytes, the first pixel of each in the lowest bit of
// its first byte, into the depth-1 `pixmap` at (0, 0) in one request; false
// (nothing sent) where the server keeps bitmaps in another order or the
// request would be too long, and the caller must use XPutImage.
bool PutBitmap(Display* display, Pixmap pixmap, GC gc, const uint8_t* rows, int stride, int width, int height);

}  // namespace belvo::x11
