#include "assetgen/fallen_petal.h"

#include <algorithm>
#include <cmath>

#include "assetgen/smooth_noise.h"

namespace assetgen {

namespace {

constexpr std::uint32_t kStreakSeed = 63u;

// Half the petal's width at u (0 at the base, 1 at the top): a tapering
// claw widening into a broad, rounded top.
double HalfWidth(double u, double width) {
  if (u <= 0.0 || u >= 1.0) {
    return 0.0;
  }
  const double top = std::sqrt(1.0 - u * u * u * u * u * u);
  const double taper = Smoothstep(-0.15, 0.75, u);
  return 0.5 * width * taper * top;
}

}  // namespace

void PaintFallenPetal(Canvas& canvas, const FallenPetal& petal) {
  const Vec2 axis{Cosine(petal.angle), Sine(petal.angle)};
  const Vec2 normal{-axis.y, axis.x};
  const double reach = petal.length + petal.width + 2.0 * petal.softness;
  const int x0 = std::max(0, static_cast<int>(petal.base.x - reach));
  const int x1 = std::min(canvas.width - 1, static_cast<int>(petal.base.x + reach));
  const int y0 = std::max(0, static_cast<int>(petal.base.y - reach));
  const int y1 = std::min(canvas.height - 1, static_cast<int>(petal.base.y + reach));

  const Color deep{96.0, 0.0, 18.0};
  const Color body{180.0, 10.0, 34.0};
  const Color light{236.0, 86.0, 94.0};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double rx = x + 0.5 - petal.base.x, ry = y + 0.5 - petal.base.y;
      const double u = (rx * axis.x + ry * axis.y) / petal.length;
      const double v = rx * normal.x + ry * normal.y;
      const double w = HalfWidth(std::min(u, 0.999), petal.width);
      if (w <= 0.0) {
        continue;
      }
      // The shallow notch in the middle of the top edge.
      const double across = v / (0.5 * petal.width);
      const double top = 1.0 - 0.035 * Exponential(-across * across * 60.0);
      const double inside = std::min(w - std::fabs(v), (top - u) * petal.length);
      const double coverage = Clamp01(0.5 + inside / petal.softness);
      if (coverage <= 0.0) {
        continue;
      }
      // Cupped: lit along the middle and on the side towards the light,
      // darker at the claw, a touch lighter where the rim turns up.
      const double a = Clamp01(std::fabs(v) / std::max(w, 1e-9));
      const double middle = 1.0 - a * a;
      const double lit_side = 0.5 + 0.5 * Clamp01(-v / (0.5 * petal.width));
      double level = (0.35 + 0.5 * middle * lit_side) * Smoothstep(-0.1, 0.7, u);
      level = level + 0.35 * Smoothstep(0.75, 1.0, a) * lit_side + 0.2 * Smoothstep(0.85, 1.0, u / top);
      const double streak = SmoothNoise1d(across * 5.0 + u * 1.5, kStreakSeed) - 0.5;
      level = Clamp01(level + 0.1 * streak);
      const Color c = level < 0.5 ? Mix(deep, body, level / 0.5) : Mix(body, light, (level - 0.5) / 0.5);
      const std::size_t i = canvas.Index(x, y);
      canvas.colors[i] = Mix(canvas.colors[i], c, coverage);
    }
  }
}

}  // namespace assetgen
