#include "display/x11/x11_bitmap_pixmap.h"

#include <cstring>
#include <vector>

// The protocol requests as Xlib's own calls send them (Xlibint.h is Xlib's
// interface for code that sends requests itself, as extension libraries do).
// Its macros name the connection `dpy`.
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#undef min  // Xlibint.h's macros, which the standard library's templates would meet
#undef max

namespace belvo::x11 {

Pixmap CreateBitmapPixmap(Display* dpy, Drawable drawable, unsigned width, unsigned height) {
  LockDisplay(dpy);
  xCreatePixmapReq* request = nullptr;
  GetReq(CreatePixmap, request);
  const Pixmap pixmap = XAllocID(dpy);
  request->pid = static_cast<CARD32>(pixmap);
  request->drawable = static_cast<CARD32>(drawable);
  request->width = static_cast<CARD16>(width);
  request->height = static_cast<CARD16>(height);
  request->depth = 1;
  UnlockDisplay(dpy);
  SyncHandle();
  return pixmap;
}

bool PutBitmap(Display* dpy, Pixmap pixmap, GC gc, const uint8_t* rows, int stride, int width, int height) {
  // Bytes in the order they are stored serve as the server's units when its
  // bits run from the lowest and its units are bytes or little-endian.
  if (BitmapBitOrder(dpy) != LSBFirst || (BitmapUnit(dpy) != 8 && ImageByteOrder(dpy) != LSBFirst)) return false;
  const int pad = BitmapPad(dpy);
  if (pad <= 0 || pad % 8 != 0 || width <= 0 || height <= 0) return false;
  const size_t row_bytes = static_cast<size_t>((width + pad - 1) / pad) * (pad / 8);
  const size_t total = row_bytes * static_cast<size_t>(height);
  const size_t words = (sizeof(xPutImageReq) + total + 3) / 4;
  if (words > static_cast<size_t>(XMaxRequestSize(dpy)) || static_cast<size_t>(stride) > row_bytes) return false;
  std::vector<uint8_t> padded(total, 0);
  for (int y = 0; y < height; ++y)
    std::memcpy(padded.data() + static_cast<size_t>(y) * row_bytes, rows + static_cast<size_t>(y) * stride,
                static_cast<size_t>(stride));

  LockDisplay(dpy);
  FlushGC(dpy, gc);
  xPutImageReq* request = nullptr;
  GetReq(PutImage, request);
  request->drawable = static_cast<CARD32>(pixmap);
  request->gc = static_cast<CARD32>(gc->gid);
  request->width = static_cast<CARD16>(width);
  request->height = static_cast<CARD16>(height);
  request->dstX = 0;
  request->dstY = 0;
  request->leftPad = 0;
  request->depth = 1;
  request->format = XYBitmap;
  request->length = static_cast<CARD16>(request->length + (total + 3) / 4);
  Data(dpy, reinterpret_cast<const char*>(padded.data()), static_cast<long>(total));
  UnlockDisplay(dpy);
  SyncHandle();
  return true;
}

}  // namespace belvo::x11
