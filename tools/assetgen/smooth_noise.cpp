#include "assetgen/smooth_noise.h"

#include <cmath>

#include "assetgen/shade_math.h"

namespace assetgen {

namespace {

std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x27D4EB2Du;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  h = (h ^ (h >> 13)) * 0x297A2D39u;
  return h ^ (h >> 16);
}

double lattice(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  return static_cast<double>(hash(x, y, seed) >> 8) * (1.0 / 16777216.0);
}

// Quintic fade: the field's slope is continuous across cells too.
double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

}  // namespace

double smooth_noise_1d(double x, std::uint32_t seed) {
  const double fx = std::floor(x);
  const auto ix = static_cast<std::int32_t>(fx);
  return mix(lattice(ix, 0, seed), lattice(ix + 1, 0, seed), fade(x - fx));
}

double smooth_noise_2d(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx);
  const auto iy = static_cast<std::int32_t>(fy);
  const double tx = fade(x - fx), ty = fade(y - fy);
  const double top = mix(lattice(ix, iy, seed), lattice(ix + 1, iy, seed), tx);
  const double bottom = mix(lattice(ix, iy + 1, seed), lattice(ix + 1, iy + 1, seed), tx);
  return mix(top, bottom, ty);
}

double layered_noise_2d(double x, double y, int octaves, std::uint32_t seed) {
  double sum = 0.0, weight = 1.0, total = 0.0, scale_xy = 1.0;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * smooth_noise_2d(x * scale_xy, y * scale_xy, seed + 101u * static_cast<std::uint32_t>(i));
    total += weight;
    weight *= 0.5;
    scale_xy *= 2.0;
  }
  return sum / total;
}

}  // namespace assetgen
