/*
 * Builds a repeatable random field by blending hashed values at whole-number points. Each layer
 * takes the corners around a point from Lattice and mixes them with faded weights, so the result
 * depends on position and seed alone. LayeredNoise2d sums such fields and scales the sum back into
 * range.
 */
#include "assetgen/smooth_noise.h"

#include <cmath>

#include "assetgen/shade_math.h"

namespace assetgen {

namespace {

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x27D4EB2Du;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  h = (h ^ (h >> 13)) * 0x297A2D39u;
  return h ^ (h >> 16);
}

double Lattice(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  // The top 24 bits over 2^24 convert exactly, so the result stays below 1.
  return static_cast<double>(Hash(x, y, seed) >> 8) * (1.0 / 16777216.0);
}

// Quintic fade: the field's slope is continuous across cells too.
double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

}  // namespace

double SmoothNoise1d(double x, std::uint32_t seed) {
  // Floor, not truncation, keeps cells even below zero: -0.25 lies in cell -1 at 0.75.
  const double fx = std::floor(x);
  const auto ix = static_cast<std::int32_t>(fx);
  return Mix(Lattice(ix, 0, seed), Lattice(ix + 1, 0, seed), Fade(x - fx));
}

double SmoothNoise2d(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx);
  const auto iy = static_cast<std::int32_t>(fy);
  const double tx = Fade(x - fx), ty = Fade(y - fy);
  const double top = Mix(Lattice(ix, iy, seed), Lattice(ix + 1, iy, seed), tx);
  const double bottom = Mix(Lattice(ix, iy + 1, seed), Lattice(ix + 1, iy + 1, seed), tx);
  return Mix(top, bottom, ty);
}

double LayeredNoise2d(double x, double y, int octaves, std::uint32_t seed) {
  double sum = 0.0, weight = 1.0, total = 0.0, scale_xy = 1.0;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * SmoothNoise2d(x * scale_xy, y * scale_xy, seed + 101u * static_cast<std::uint32_t>(i));
    total += weight;
    weight *= 0.5;
    scale_xy *= 2.0;
  }
  // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; octaves must be at least 1, or this is 0/0.
  return sum / total;
}

}  // namespace assetgen
