#include "display/common/shape_regions.h"

#include <algorithm>
#include <array>

namespace belvo {
namespace {

struct Run {
  int x;
  int width;
  bool operator==(const Run&) const = default;
};

// The 8 x 8 Bayer matrix: each place's rank among the 64, so that every
// 2 x 2, 4 x 4 and 8 x 8 square fills as evenly as it can at each level.
constexpr std::array<std::array<uint8_t, kDitherSide>, kDitherSide> kBayer{{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// The least alpha kept at a place of rank r: alpha / 255 above (r + 0.5) / 64.
constexpr uint8_t LeastKept(int rank) { return static_cast<uint8_t>(255 * (2 * rank + 1) / 128 + 1); }

constexpr std::array<std::array<uint8_t, kDitherSide>, kDitherSide> kLeastKept = [] {
  std::array<std::array<uint8_t, kDitherSide>, kDitherSide> least{};
  for (int y = 0; y < kDitherSide; ++y)
    for (int x = 0; x < kDitherSide; ++x) least[y][x] = LeastKept(kBayer[y][x]);
  return least;
}();

// `least` holds the least alpha kept at each x % kDitherSide of the row.
void RunsOfRow(const uint8_t* row, int width, const uint8_t* least, std::vector<Run>& runs) {
  runs.clear();
  int x = 0;
  auto kept = [&](int at) { return row[at] >= least[at & (kDitherSide - 1)]; };
  while (x < width) {
    while (x < width && !kept(x)) ++x;
    int start = x;
    while (x < width && kept(x)) ++x;
    if (x > start) runs.push_back(Run{start, x - start});
  }
}

// The rows' runs, banded; `least_of_row(y)` gives the row's least alphas.
template <typename LeastOfRow>
std::vector<ShapeRect> Banded(const uint8_t* alpha, int width, int height, LeastOfRow least_of_row) {
  std::vector<ShapeRect> region;
  if (width <= 0 || height <= 0) return region;
  std::vector<Run> band;  // the runs of the open band, which starts at band_top
  std::vector<Run> runs;
  int band_top = 0;
  auto close_band = [&](int bottom) {
    for (const Run& run : band) region.push_back(ShapeRect{run.x, band_top, run.width, bottom - band_top});
  };
  for (int y = 0; y < height; ++y) {
    RunsOfRow(alpha + static_cast<size_t>(y) * width, width, least_of_row(y), runs);
    if (y > 0 && runs == band) continue;
    close_band(y);
    band.swap(runs);
    band_top = y;
  }
  close_band(height);
  return region;
}

}  // namespace

std::vector<ShapeRect> KeptRegion(const uint8_t* alpha, int width, int height, uint8_t threshold) {
  std::array<uint8_t, kDitherSide> least;
  least.fill(std::max<uint8_t>(threshold, 1));  // alpha 0 is never kept
  return Banded(alpha, width, height, [&](int) { return least.data(); });
}

bool DitherKeeps(uint8_t alpha, int x, int y) {
  return alpha >= kLeastKept[y & (kDitherSide - 1)][x & (kDitherSide - 1)];
}

std::vector<ShapeRect> DitheredRegion(const uint8_t* alpha, int width, int height) {
  return Banded(alpha, width, height, [](int y) { return kLeastKept[y & (kDitherSide - 1)].data(); });
}

}  // namespace belvo
