/*
 * Writes window changes and clicks as trace events, one event a call, built as a chain of named
 * fields. The "hwnd" field carries the card's own window number, not the handle. Rectangles go out
 * as a corner and a size. The functions keep no state, so the trace follows the order of the
 * calls.
 */
#include "display/common/window_trace.h"

#include <zlib.h>

#include "core/trace.h"

namespace belvo {

void TraceWindowCreated(const WindowFacts& facts, const RECT& rect) {
  trace::Event("create")
      .Int("hwnd", facts.number)
      .Str("class", facts.class_name)
      .Str("title", facts.title)
      .Uint("style", facts.style)
      .Uint("exstyle", facts.ex_style)
      .Int("x", rect.left)
      .Int("y", rect.top)
      .Int("w", rect.right - rect.left)
      .Int("h", rect.bottom - rect.top)
      .Int("owner", facts.owner_number);
}

void TraceWindowShown(int number, int command) { trace::Event("show").Int("hwnd", number).Int("cmd", command); }

void TraceWindowMoved(int number, const RECT& rect) {
  trace::Event("move")
      .Int("hwnd", number)
      .Int("x", rect.left)
      .Int("y", rect.top)
      .Int("w", rect.right - rect.left)
      .Int("h", rect.bottom - rect.top);
}

void TraceWindowPresented(int number, int x, int y, const PushedPicture& picture) {
  if (!trace::Enabled()) return;
  const size_t bytes = static_cast<size_t>(picture.width) * picture.height * 4;
  // A null buffer makes zlib return its starting value, on which the checksum of the picture's
  // bytes is built.
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32_z(crc, picture.pixels, bytes);
  int64_t opaque = 0;
  // Alpha is the fourth byte of a pixel, hence the start at 3 and the step of 4: in a 2 x 1
  // picture, bytes 3 and 7 are tested.
  for (size_t i = 3; i < bytes; i += 4) opaque += picture.pixels[i] > 0;
  trace::Event("present")
      .Int("hwnd", number)
      .Int("x", x)
      .Int("y", y)
      .Int("w", picture.width)
      .Int("h", picture.height)
      .Int("alpha", picture.constant_alpha)
      .Uint("crc", crc)
      .Int("opaque", opaque);
}

void TraceWindowDestroyed(int number) { trace::Event("destroy").Int("hwnd", number); }

void TraceClick(bool left, int x, int y, int number) {
  trace::Event("input").Str("kind", left ? "lbuttonup" : "rbuttonup").Int("x", x).Int("y", y).Int("hwnd", number);
}

}  // namespace belvo
