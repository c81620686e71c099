/*
 * Keeps one process-wide lookup pointer and passes picture requests to it; an empty answer sends
 * OleLoadPictureFile to its own decoder.
 */
#include "oleaut32/decoded_ahead.h"

namespace belvo::oleaut32 {
namespace {

DecodedAheadLookup lookup_in_use = nullptr;

}  // namespace

void SetDecodedAheadLookup(DecodedAheadLookup lookup) { lookup_in_use = lookup; }

std::optional<formats::DecodedJpeg> TakeDecodedAhead(std::span<const uint8_t> bytes) {
  if (lookup_in_use == nullptr) return std::nullopt;
  return lookup_in_use(bytes);
}

}  // namespace belvo::oleaut32
