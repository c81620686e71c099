// The picture object OleLoadPictureFile hands out: one object with an
// IDispatch face (what the loader returns) and an IPicture face, sharing one
// reference count.
#pragma once

#include "formats/jpeg_reader.h"
#include "win32.h"

namespace belvo::oleaut32 {

// A new picture holding `decoded`, with one reference, seen through IDispatch.
IDispatch* NewPicture(formats::DecodedJpeg decoded);

}  // namespace belvo::oleaut32
