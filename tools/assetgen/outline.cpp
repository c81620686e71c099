/*
 * Sorts a polygon's segments into a uniform grid once, so that a query tests just those nearby.
 * Segment i runs from vertex i to the next, wrapping at the end. SignedDistance takes its sign
 * from Contains, which reads the row lists, and its size from the cell lists.
 */
#include "assetgen/outline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace assetgen {

// Needs at least one vertex and a cell size above zero.
Outline::Outline(std::vector<Vec2> vertices, double cell_size) : vertices_(std::move(vertices)), cell_size_(cell_size) {
  double min_x = vertices_[0].x, max_x = vertices_[0].x;
  double min_y = vertices_[0].y, max_y = vertices_[0].y;
  for (const Vec2& v : vertices_) {
    min_x = std::min(min_x, v.x);
    max_x = std::max(max_x, v.x);
    min_y = std::min(min_y, v.y);
    max_y = std::max(max_y, v.y);
  }
  origin_ = {min_x, min_y};
  // The extra column holds points on the far edge: with cells of 4, a width of 8 gives 3 columns,
  // and x = 8 falls in the last.
  columns_ = static_cast<int>(std::floor((max_x - min_x) / cell_size_)) + 1;
  rows_ = static_cast<int>(std::floor((max_y - min_y) / cell_size_)) + 1;
  cells_.resize(static_cast<std::size_t>(columns_) * rows_);
  bands_.resize(rows_);

  const int n = static_cast<int>(vertices_.size());
  for (int i = 0; i < n; ++i) {
    const Vec2 a = vertices_[i];
    const Vec2 b = vertices_[(i + 1) % n];
    const int c0 = ColumnOf(std::min(a.x, b.x)), c1 = ColumnOf(std::max(a.x, b.x));
    const int r0 = RowOf(std::min(a.y, b.y)), r1 = RowOf(std::max(a.y, b.y));
    for (int r = r0; r <= r1; ++r) {
      // Once per row, outside the column loop: a segment listed twice would flip the even-odd
      // count twice and cancel itself.
      bands_[r].push_back(i);
      // Covers the segment's whole bounding box, which may include cells it doesn't cross but
      // misses none.
      for (int c = c0; c <= c1; ++c) {
        cells_[static_cast<std::size_t>(r) * columns_ + c].push_back(i);
      }
    }
  }
}

int Outline::ColumnOf(double x) const {
  return std::clamp(static_cast<int>(std::floor((x - origin_.x) / cell_size_)), 0, columns_ - 1);
}

int Outline::RowOf(double y) const {
  return std::clamp(static_cast<int>(std::floor((y - origin_.y) / cell_size_)), 0, rows_ - 1);
}

bool Outline::Contains(Vec2 p) const {
  // Not RowOf, whose clamping would move points above or below the outline into a border row.
  const double band = std::floor((p.y - origin_.y) / cell_size_);
  if (band < 0.0 || band >= rows_) {
    return false;
  }
  // Even-odd rule on a ray towards +x; only segments in this band can cross it.
  const int n = static_cast<int>(vertices_.size());
  bool inside = false;
  for (int i : bands_[static_cast<int>(band)]) {
    const Vec2 a = vertices_[i];
    const Vec2 b = vertices_[(i + 1) % n];
    // A vertex level with the ray counts as not above it, so two segments meeting there agree.
    // Horizontal segments drop out, which keeps the division below from being by zero.
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x_cross = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x_cross) {
        inside = !inside;
      }
    }
  }
  return inside;
}

double Outline::SignedDistance(Vec2 p, double reach) const {
  const double sign = Contains(p) ? -1.0 : 1.0;
  const double grid_w = columns_ * cell_size_, grid_h = rows_ * cell_size_;
  if (p.x + reach < origin_.x || p.x - reach > origin_.x + grid_w || p.y + reach < origin_.y ||
      p.y - reach > origin_.y + grid_h) {
    return sign * reach;
  }

  const int n = static_cast<int>(vertices_.size());
  // Starting from the reach caps the result when nothing nearer turns up.
  double best_sq = reach * reach;
  const int c0 = ColumnOf(p.x - reach), c1 = ColumnOf(p.x + reach);
  const int r0 = RowOf(p.y - reach), r1 = RowOf(p.y + reach);
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      // A segment may come up in several cells; repeating it doesn't change the minimum.
      for (int i : cells_[static_cast<std::size_t>(r) * columns_ + c]) {
        const Vec2 a = vertices_[i];
        const Vec2 b = vertices_[(i + 1) % n];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double len_sq = ex * ex + ey * ey;
        // Clamping keeps the nearest point on the segment: from (0,0) to (10,0), the point (12,3)
        // gives 1.2, held to 1. A zero-length segment counts as its start point.
        const double t = len_sq > 0.0 ? Clamp01(((p.x - a.x) * ex + (p.y - a.y) * ey) / len_sq) : 0.0;
        const double dx = p.x - (a.x + ex * t), dy = p.y - (a.y + ey * t);
        best_sq = std::min(best_sq, dx * dx + dy * dy);
      }
    }
  }
  return sign * std::sqrt(best_sq);
}

}  // namespace assetgen
