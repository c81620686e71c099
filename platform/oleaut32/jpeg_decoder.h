// JPEG data to pixels with libjpeg-turbo. Damaged data of any kind ends in a
// failure, never in exit() or a crash: truncated or corrupt files included,
// since a picture that decodes only with warnings is not the picture stored.
#pragma once

#include <cstdint>
#include <span>

#include "oleaut32/picture_pixels.h"

namespace belvo::oleaut32 {

// Larger pictures are refused before any pixel memory is taken.
inline constexpr int kMaxJpegSide = 8192;

// The pixel density as the JFIF header states it.
struct JfifDensity {
  int unit = 0;  // 1: dots per inch, 2: dots per centimetre, else no physical size
  int x = 0;
  int y = 0;
};

struct DecodedJpeg {
  PicturePixels pixels;
  JfifDensity density;
};

enum class JpegResult { kOk, kBadData, kOutOfMemory };

JpegResult DecodeJpeg(std::span<const uint8_t> data, DecodedJpeg& out);

}  // namespace belvo::oleaut32
