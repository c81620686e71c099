// Windows .ico encoding: several 32-bit images, each a DIB with an AND mask.
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/image.h"

namespace assetgen {

// Images are stored in the order given; each must be square and at most 256 px.
std::vector<std::uint8_t> EncodeIco(const std::vector<Image>& images);

}  // namespace assetgen
