// A decoded picture in memory (formats/jpeg_reader.h): rows top-down, 4 bytes
// a pixel (blue, green, red, unused), no padding between rows.
#pragma once

#include "formats/jpeg_reader.h"

namespace belvo::oleaut32 {

using PicturePixels = formats::BgrxPixels;

}  // namespace belvo::oleaut32
