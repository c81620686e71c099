// Pictures decoded before the program asks for them. A display that knows
// the program will load a picture of its own resources may decode it on
// another thread while the program does other work; OleLoadPictureFile then
// takes that result for a file whose bytes are the same, instead of decoding
// them again. Without a lookup set, every file is decoded when it is loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "formats/jpeg_reader.h"

namespace belvo::oleaut32 {

// The decoded picture of exactly these bytes, handed over (a second call for
// the same bytes finds nothing); nullopt when none was decoded ahead, or its
// decoding failed.
using DecodedAheadLookup = std::optional<formats::DecodedJpeg> (*)(std::span<const uint8_t> bytes);

void SetDecodedAheadLookup(DecodedAheadLookup lookup);
std::optional<formats::DecodedJpeg> TakeDecodedAhead(std::span<const uint8_t> bytes);

}  // namespace belvo::oleaut32
