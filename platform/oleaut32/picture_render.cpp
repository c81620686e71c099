#include "oleaut32/picture_render.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace belvo::oleaut32 {
namespace {

constexpr int kWeightOne = 256;

// Where one destination column (or row) samples: two neighbouring picture
// pixels and the weight of the second.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;  // of `second`, out of kWeightOne
};

// The taps for destination pixels begin..end-1 along one axis. `inside` is
// false for a pixel whose centre maps outside the picture: it is not drawn.
std::vector<Tap> TapsAlong(int64_t begin, int64_t end, int64_t dest_from, int64_t dest_to, int64_t source_from,
                           int64_t source_to, int picture_size, std::vector<bool>& inside) {
  std::vector<Tap> taps(static_cast<size_t>(end - begin));
  inside.assign(taps.size(), false);
  // Samples stay within the source rectangle and the picture, so nothing
  // from beyond its edges bleeds in.
  const double lowest = static_cast<double>(std::max<int64_t>(0, std::min(source_from, source_to)));
  const double highest = static_cast<double>(std::min<int64_t>(picture_size, std::max(source_from, source_to))) - 1;
  if (highest < lowest) return taps;  // the source lies beside the picture
  const double scale = static_cast<double>(source_to - source_from) / static_cast<double>(dest_to - dest_from);
  for (int64_t d = begin; d < end; ++d) {
    // The source position of this pixel's centre, in picture pixel units.
    const double position = static_cast<double>(source_from) + (static_cast<double>(d - dest_from) + 0.5) * scale;
    if (position < 0 || position >= picture_size) continue;
    const double centre = std::clamp(position - 0.5, lowest, highest);
    Tap& tap = taps[static_cast<size_t>(d - begin)];
    tap.first = static_cast<int>(std::floor(centre));
    tap.second = std::min(tap.first + 1, static_cast<int>(highest));
    tap.weight = static_cast<int>(std::lround((centre - tap.first) * kWeightOne));
    if (tap.weight == kWeightOne) tap = {tap.second, tap.second, 0};
    inside[static_cast<size_t>(d - begin)] = true;
  }
  return taps;
}

uint8_t Blend(const uint8_t* top_left, const uint8_t* top_right, const uint8_t* bottom_left,
              const uint8_t* bottom_right, int channel, int wx, int wy) {
  const int top = top_left[channel] * (kWeightOne - wx) + top_right[channel] * wx;
  const int bottom = bottom_left[channel] * (kWeightOne - wx) + bottom_right[channel] * wx;
  const int sum = top * (kWeightOne - wy) + bottom * wy;
  return static_cast<uint8_t>((sum + kWeightOne * kWeightOne / 2) / (kWeightOne * kWeightOne));
}

}  // namespace

void DrawStretched(const PicturePixels& picture, const Edges& source, gdi::Bitmap& target, const Edges& destination) {
  if (source.left == source.right || source.top == source.bottom || destination.left == destination.right ||
      destination.top == destination.bottom || picture.width <= 0 || picture.height <= 0) {
    return;
  }
  const int64_t x_begin = std::max<int64_t>(0, std::min(destination.left, destination.right));
  const int64_t x_end = std::min<int64_t>(target.width, std::max(destination.left, destination.right));
  const int64_t y_begin = std::max<int64_t>(0, std::min(destination.top, destination.bottom));
  const int64_t y_end = std::min<int64_t>(target.height, std::max(destination.top, destination.bottom));
  if (x_begin >= x_end || y_begin >= y_end) return;

  std::vector<bool> column_inside, row_inside;
  const std::vector<Tap> columns = TapsAlong(x_begin, x_end, destination.left, destination.right, source.left,
                                             source.right, picture.width, column_inside);
  const std::vector<Tap> rows = TapsAlong(y_begin, y_end, destination.top, destination.bottom, source.top,
                                          source.bottom, picture.height, row_inside);
  // Drawn at its own size from a whole-pixel offset, a row is a copy of one
  // picture row (the usual case: the card's photo at 1:1).
  bool columns_copy = std::all_of(column_inside.begin(), column_inside.end(), [](bool inside) { return inside; });
  for (size_t i = 0; columns_copy && i < columns.size(); ++i)
    columns_copy = columns[i].weight == 0 && columns[i].first == columns[0].first + static_cast<int>(i);
  for (int64_t y = y_begin; y < y_end; ++y) {
    const size_t row_index = static_cast<size_t>(y - y_begin);
    if (!row_inside[row_index]) continue;
    const Tap& row = rows[row_index];
    uint8_t* out = target.Row(static_cast<int>(y));
    if (columns_copy && row.weight == 0) {
      const uint8_t* from = picture.At(columns[0].first, row.first);
      uint8_t* to = out + x_begin * 4;
      for (size_t i = 0; i < columns.size(); ++i) {
        to[4 * i] = from[4 * i];
        to[4 * i + 1] = from[4 * i + 1];
        to[4 * i + 2] = from[4 * i + 2];
        to[4 * i + 3] = 0;
      }
      continue;
    }
    for (int64_t x = x_begin; x < x_end; ++x) {
      const size_t column_index = static_cast<size_t>(x - x_begin);
      if (!column_inside[column_index]) continue;
      const Tap& column = columns[column_index];
      uint8_t* pixel = out + x * 4;
      const uint8_t* a = picture.At(column.first, row.first);
      if (column.weight == 0 && row.weight == 0) {  // on a picture pixel's centre: the blend is that pixel
        pixel[0] = a[0];
        pixel[1] = a[1];
        pixel[2] = a[2];
        pixel[3] = 0;
        continue;
      }
      const uint8_t* b = picture.At(column.second, row.first);
      const uint8_t* c = picture.At(column.first, row.second);
      const uint8_t* d = picture.At(column.second, row.second);
      for (int channel = 0; channel < 3; ++channel) {
        pixel[channel] = Blend(a, b, c, d, channel, column.weight, row.weight);
      }
      pixel[3] = 0;
    }
  }
}

}  // namespace belvo::oleaut32
