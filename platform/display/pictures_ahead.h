// belvo3's start decodes the JPEG pictures among the program's resources on a
// thread of their own, so a photo the card loads from them is ready when it
// asks, instead of being decoded while nothing is on the screen; another
// thread makes present the pages its first bitmaps will take
// (gdi32/pixel_memory.h).
#pragma once

#include "formats/byte_reader.h"

namespace belvo {

// Starts decoding every JPEG item of the .res bytes (the executable's own
// resources unless told), and sets oleaut32's lookup to hand each over once;
// reserves pixel memory for the bitmap items and twice each photo.
// A later call replaces the pictures an earlier one left.
void DecodeResourcePicturesAhead(formats::ByteSpan res);
void DecodeResourcePicturesAhead();

}  // namespace belvo
