// Windows .ico encoding: several 32-bit images, each a DIB with an AND mask.
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/image.h"

namespace assetgen {

// The card's heart as an icon image of `size` by `size` pixels, drawn at that size.
Image RenderIcon(int size);

// Images are stored in the order given; each must be square and at most 256 px.
std::vector<std::uint8_t> EncodeIco(const std::vector<Image>& images);

}  // namespace assetgen
