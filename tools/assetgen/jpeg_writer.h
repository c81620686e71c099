// The photo as baseline JFIF 1.02 at 96 dpi (formats/jpeg_writer.h).
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/image.h"

namespace assetgen {

// Alpha is ignored. quality: 1..100, as libjpeg reads it.
std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality);

}  // namespace assetgen
