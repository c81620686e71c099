#include "display/common/shape_regions.h"

#include <algorithm>

namespace belvo {
namespace {

struct Run {
  int x;
  int width;
  bool operator==(const Run&) const = default;
};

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
    close_band(y);
    band.swap(runs);
    band_top = y;
  }
  close_band(height);
  return region;
}

}  // namespace belvo
