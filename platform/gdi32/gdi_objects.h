// GDI objects behind their handles: bitmaps (DIB sections) and device contexts.
//
// Handles are numbers looked up in one table, so a deleted or made-up handle
// is simply not found: every call on it fails without touching memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "formats/dib.h"
#include "gdi32/pixel_memory.h"
#include "win32.h"

namespace belvo::gdi {

struct GdiObject {
  virtual ~GdiObject() = default;
  bool stock = false;  // stock objects are never deleted
};

// A device-independent bitmap with its own pixel memory.
struct Bitmap : GdiObject {
  int width = 0;
  int height = 0;         // always positive
  bool top_down = false;  // first row in memory is the top row
  int bits_per_pixel = 0;
  int stride = 0;                // bytes a row, a multiple of 4
  std::vector<RGBQUAD> colours;  // the colour table of an 8-bit bitmap
  PixelMemory bits;              // zeroed when made, as a new DIB section is

  // The row that is `y` rows below the top of the picture.
  uint8_t* Row(int y) { return bits.get() + static_cast<size_t>(top_down ? y : height - 1 - y) * stride; }
};

struct DeviceContext : GdiObject {
  bool screen = false;       // from GetDC: draws nowhere
  HGDIOBJ bitmap = nullptr;  // the selected bitmap of a memory context
  HGDIOBJ font = nullptr;
  COLORREF text_colour = 0;
  int background_mode = 2;  // OPAQUE
};

HGDIOBJ Add(std::unique_ptr<GdiObject> object);
GdiObject* Find(HGDIOBJ handle);
std::unique_ptr<GdiObject> Take(HGDIOBJ handle);
// Whether any device context has this object selected.
bool IsSelected(HGDIOBJ handle);

template <typename T>
T* Find(HGDIOBJ handle) {
  return dynamic_cast<T*>(Find(handle));
}

// The stock 1 by 1 bitmap that a new memory context starts with.
HGDIOBJ DefaultBitmap();

// The shape of a bitmap of this size and depth, or nothing when it is not one
// we make: a side of 0 or less (a negative height turns the rows, INT_MIN
// included), a side over 32768 pixels, more than 2^26 pixels in all.
std::optional<formats::DibGeometry> CheckBitmapGeometry(int width, int signed_height, int bits_per_pixel);

// A new zero-filled bitmap, or nullptr for a size or depth we do not make.
// Depths: 32, and 8 with a colour table.
std::unique_ptr<Bitmap> MakeBitmap(int width, int signed_height, int bits_per_pixel, const RGBQUAD* colours,
                                   size_t colour_count);

// The bitmap selected into a memory context, or nullptr.
Bitmap* SelectedBitmap(HDC dc);

}  // namespace belvo::gdi
