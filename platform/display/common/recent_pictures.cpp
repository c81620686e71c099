/*
 * Makes the key a picture is looked up by: its size, constant alpha, look and scale, and a hash
 * that takes the pixels in 32-byte blocks.
 */
#include "display/common/recent_pictures.h"

#include <algorithm>
#include <bit>

namespace belvo {
namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

uint64_t Mix(uint64_t h) {
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

uint64_t Word(const uint8_t* bytes) {
  uint64_t word;
  // Copied rather than read through a cast pointer, because the pixels need not be aligned to
  // eight bytes.
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

// Four independent lanes, so the multiplications overlap; the tail is taken
// byte by byte.
uint64_t HashPixels(const uint8_t* bytes, size_t size) {
  uint64_t lanes[4] = {1, 2, 3, 4};
  size_t i = 0;
  for (; i + 32 <= size; i += 32)
    for (int lane = 0; lane < 4; ++lane)
      lanes[lane] = std::rotl((lanes[lane] ^ Word(bytes + i + 8 * lane)) * kMultiplier, 27);
  uint64_t h = size;
  for (uint64_t lane : lanes) h = Mix(h ^ lane) * kMultiplier;
  for (; i < size; ++i) h = (h ^ bytes[i]) * kMultiplier;
  return Mix(h);
}

// Negative sides count as 0; cast directly they would become huge sizes and HashPixels() would run
// past the buffer.
size_t PictureBytes(const PushedPicture& picture) {
  return static_cast<size_t>(std::max(picture.width, 0)) * static_cast<size_t>(std::max(picture.height, 0)) * 4;
}

PictureKey KeyOf(const PushedPicture& picture, Look look, double scale) {
  return PictureKey{picture.width, picture.height, picture.constant_alpha,
                    look,          scale,          HashPixels(picture.pixels, PictureBytes(picture))};
}

}  // namespace belvo
