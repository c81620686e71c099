// Baseline JFIF 1.02 encoding through libjpeg: YCbCr at full resolution in
// every channel, integer DCT and fixed tables, so one library version
// always gives the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/image.h"

namespace assetgen {

// Alpha is ignored. quality: 1..100, as libjpeg reads it.
std::vector<std::uint8_t> encode_jpeg(const Image& image, int quality);

}  // namespace assetgen
