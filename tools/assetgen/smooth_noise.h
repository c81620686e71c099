// Smooth value noise for soft, organic variation (mottled light, petal
// streaks, breath flutter). Lattice values come from an integer hash, so the
// field is the same everywhere.
#pragma once

#include <cstdint>

namespace assetgen {

// In [0, 1); one lattice cell per unit of x.
double SmoothNoise1d(double x, std::uint32_t seed);

// In [0, 1); one lattice cell per unit of x and y.
double SmoothNoise2d(double x, double y, std::uint32_t seed);

// Several octaves of smooth_noise_2d, each twice as fine and half as strong; in [0, 1).
double LayeredNoise2d(double x, double y, int octaves, std::uint32_t seed);

}  // namespace assetgen
