// Drawing a rectangle of a picture, stretched, into a 32-bit bitmap.
#pragma once

#include <cstdint>

#include "gdi32/gdi_objects.h"
#include "oleaut32/picture_pixels.h"

namespace belvo::oleaut32 {

// A rectangle by its edges, y down from the top. An edge pair in reverse
// order (right < left, bottom < top) mirrors the picture along that axis.
struct Edges {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// Maps each destination pixel's centre back into `source` (picture pixels)
// and samples bilinearly within it, so a 1:1 copy gives the pixels
// themselves. Clipped to the bitmap; destination pixels whose centre falls
// outside the picture are left alone. Writes blue, green, red and a zero
// fourth byte, as GDI does. The bitmap must be 32 bits a pixel.
void DrawStretched(const PicturePixels& picture, const Edges& source, gdi::Bitmap& target, const Edges& destination);

}  // namespace belvo::oleaut32
