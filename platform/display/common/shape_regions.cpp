/*
 * Turns a picture's alpha into a window's shape, as rectangles or as a dithered bitmap.
 * KeptRegion() cuts rows into runs and gathers equal neighbouring rows into bands. DitheredBits()
 * and DitherKeeps() read the same table of thresholds, so with a cell of 1 they agree on each
 * pixel, and ShapeBits::Rectangles() applies the banding to a bitmap merely to count.
 */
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

// Worked out at compile time. Rank 0 gives 255 * 1 / 128 + 1 = 2 and rank 63 gives 255 * 127 / 128
// + 1 = 254.
constexpr std::array<std::array<uint8_t, kDitherSide>, kDitherSide> kLeastKept = [] {
  std::array<std::array<uint8_t, kDitherSide>, kDitherSide> least{};
  for (int y = 0; y < kDitherSide; ++y)
    for (int x = 0; x < kDitherSide; ++x) least[y][x] = LeastKept(kBayer[y][x]);
  return least;
}();

// The runs are as long as they can be and in order from the left, so two rows keep the same pixels
// exactly when their runs compare equal.
void RunsOfRow(const uint8_t* row, int width, uint8_t threshold, std::vector<Run>& runs) {
  runs.clear();
  int x = 0;
  while (x < width) {
    while (x < width && row[x] < threshold) ++x;
    int start = x;
    while (x < width && row[x] >= threshold) ++x;
    if (x > start) runs.push_back(Run{start, x - start});
  }
}

}  // namespace

std::vector<ShapeRect> KeptRegion(const uint8_t* alpha, int width, int height, uint8_t threshold) {
  std::vector<ShapeRect> region;
  if (width <= 0 || height <= 0) return region;
  threshold = std::max<uint8_t>(threshold, 1);  // alpha 0 is never kept
  std::vector<Run> band;                        // the runs of the open band, which starts at band_top
  std::vector<Run> runs;
  int band_top = 0;
  auto close_band = [&](int bottom) {
    for (const Run& run : band) region.push_back(ShapeRect{run.x, band_top, run.width, bottom - band_top});
  };
  for (int y = 0; y < height; ++y) {
    RunsOfRow(alpha + static_cast<size_t>(y) * width, width, threshold, runs);
    if (y > 0 && runs == band) continue;
    // At row 0 the band is still empty and this adds nothing. If rows 0 to 2 match and row 3
    // differs, it adds rectangles of height 3.
    close_band(y);
    band.swap(runs);
    band_top = y;
  }
  // No differing row follows the last band, so it is closed here.
  close_band(height);
  return region;
}

bool DitherKeeps(uint8_t alpha, int x, int y) {
  // The side is a power of two, so the mask gives the remainder: x = 11 reads column 3.
  return alpha >= kLeastKept[y & (kDitherSide - 1)][x & (kDitherSide - 1)];
}

bool ShapeBits::KeepsAny() const {
  return std::any_of(bits.begin(), bits.end(), [](uint8_t b) { return b != 0; });
}

size_t ShapeBits::Rectangles() const {
  size_t count = 0;
  const size_t row_bytes = static_cast<size_t>(stride());
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = bits.data() + static_cast<size_t>(y) * row_bytes;
    if (y > 0 && std::equal(row, row + row_bytes, row - row_bytes)) continue;  // the band goes on
    bool before = false;
    for (int x = 0; x < width; ++x) {
      bool kept = (row[x / 8] >> (x % 8) & 1) != 0;
      // A rectangle is counted where a kept pixel follows a dropped one or the row's start.
      count += kept && !before;
      before = kept;
    }
  }
  return count;
}

ShapeBits DitheredBits(const uint8_t* alpha, int width, int height, int cell) {
  ShapeBits shape{std::max(width, 0), std::max(height, 0), {}};
  // Zeroed first because the loop only sets bits; the ones past the width stay 0, as Rectangles()
  // needs to compare rows by whole bytes.
  shape.bits.assign(static_cast<size_t>(shape.stride()) * shape.height, 0);
  cell = std::max(cell, 1);
  for (int y = 0; y < shape.height; ++y) {
    const uint8_t* row = alpha + static_cast<size_t>(y) * width;
    // With a cell of 2, rows 0 and 1 both use the pattern's row 0, and the pattern repeats after
    // 16.
    const uint8_t* least = kLeastKept[(y / cell) & (kDitherSide - 1)].data();
    uint8_t* out = shape.bits.data() + static_cast<size_t>(y) * shape.stride();
    for (int x = 0; x < shape.width; ++x)
      out[x / 8] |= static_cast<uint8_t>((row[x] >= least[(x / cell) & (kDitherSide - 1)]) << (x % 8));
  }
  return shape;
}

}  // namespace belvo
