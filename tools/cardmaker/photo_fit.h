// The card's photo from a picture of any size: cut around its centre to the
// mask's aspect, scaled to the mask's size and written as the baseline JPEG
// that the card's picture loader reads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "oleaut32/picture_pixels.h"

namespace cardmaker {

inline constexpr int kPhotoWidth = 500;  // the photo mask's size
inline constexpr int kPhotoHeight = 436;
inline constexpr int kPhotoQuality = 92;

// A JPEG (libjpeg-turbo, as the layer decodes it) or a PNG (libpng); nothing,
// with `problem` set, for anything else or a damaged file.
std::optional<belvo::oleaut32::PicturePixels> DecodePhoto(std::span<const uint8_t> bytes, bool png,
                                                          std::string& problem);

// The centred part of `picture` with the mask's aspect, scaled to the mask.
belvo::oleaut32::PicturePixels FitToMask(const belvo::oleaut32::PicturePixels& picture);

std::vector<uint8_t> EncodePhoto(const belvo::oleaut32::PicturePixels& photo);

}  // namespace cardmaker
