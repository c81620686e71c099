// JPEG data to pixels with libjpeg-turbo. Damaged data of any kind ends in a
// failure, never in exit() or a crash: truncated or corrupt files included,
// since a picture that decodes only with warnings is not the picture stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <vector>

namespace belvo::formats {

// A decoded picture in memory: rows top-down, 4 bytes a pixel (blue, green,
// red, unused), no padding between rows.
struct BgrxPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgrx;

  const uint8_t* At(int x, int y) const { return bgrx.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Larger pictures are refused before any pixel memory is taken.
inline constexpr int kMaxJpegSide = 8192;

// The pixel density as the JFIF header states it.
struct JfifDensity {
  int unit = 0;  // 1: dots per inch, 2: dots per centimetre, else no physical size
  int x = 0;
  int y = 0;
};

struct DecodedJpeg {
  BgrxPixels pixels;
  JfifDensity density;
};

enum class JpegResult { kOk, kBadData, kOutOfMemory };

JpegResult DecodeJpeg(std::span<const uint8_t> data, DecodedJpeg& out);

}  // namespace belvo::formats
