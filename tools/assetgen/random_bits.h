// A fixed-seed integer generator (SplitMix64): the same numbers on every
// platform and library, unlike the std:: distributions.
#pragma once

#include <cstdint>

namespace assetgen {

class RandomBits {
 public:
  explicit RandomBits(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform in [0, 1), 53 bits.
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

  // Uniform in [lo, hi).
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }

  // Uniform in [-1, 1).
  double SignedUnit() { return 2.0 * Unit() - 1.0; }

 private:
  std::uint64_t state_;
};

}  // namespace assetgen
