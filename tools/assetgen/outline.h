// A closed polygon with fast signed-distance queries, used for every soft
// edge: the distance gives analytic anti-aliasing, rims and falloffs.
#pragma once

#include <vector>

#include "assetgen/shade_math.h"

namespace assetgen {

class Outline {
 public:
  // vertices: a closed loop (the last connects back to the first).
  // cell_size: grid spacing of the search structure, in the vertices' units.
  Outline(std::vector<Vec2> vertices, double cell_size);

  // Signed distance to the outline, negative inside. Distances beyond
  // `reach` are reported as +-reach; the search only looks at grid cells
  // within reach, so small reaches are cheap.
  double SignedDistance(Vec2 p, double reach) const;
  bool Contains(Vec2 p) const;

 private:
  int ColumnOf(double x) const;
  int RowOf(double y) const;

  std::vector<Vec2> vertices_;
  double cell_size_;
  Vec2 origin_;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<std::vector<int>> cells_;  // segment indices overlapping each cell
  std::vector<std::vector<int>> bands_;  // segment indices overlapping each row of cells
};

}  // namespace assetgen
