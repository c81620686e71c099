#include "assetgen/leaf.h"

#include <algorithm>
#include <cmath>

#include "assetgen/smooth_noise.h"

namespace assetgen {

namespace {

constexpr std::uint32_t kLeafNoiseSeed = 41u;
constexpr int kSerrations = 13;
constexpr double kToothDepth = 2.2;  // px

// Half the leaf's width at u (0 at the base, 1 at the tip), before serration.
double HalfWidth(double u, double width) {
  if (u <= 0.0 || u >= 1.0) {
    return 0.0;
  }
  const double bulge = 4.0 * u * (1.0 - u) * (1.0 - 0.25 * u);  // widest a little before the middle
  return 0.5 * width * std::sqrt(bulge) * std::sqrt(std::sqrt(bulge));
}

Color LeafColor(double u, double side, double across, double width) {
  const Color dark{22.0, 58.0, 28.0};
  const Color middle{52.0, 104.0, 44.0};
  const Color light{112.0, 156.0, 72.0};
  // Folded along the midrib: the upper half faces the light.
  const double facing = side < 0.0 ? 0.85 : 0.45;
  const double towards_edge = std::fabs(across);
  double v = facing * (0.55 + 0.45 * towards_edge) * (1.0 - 0.25 * u);
  // Lateral veins run out from the midrib towards the tip.
  const double vein_phase = u * 8.5 - towards_edge * 1.6;
  const double vein = 1.0 - Smoothstep(0.0, 0.09, std::fabs(vein_phase - std::floor(vein_phase + 0.5)));
  v = v + 0.12 * vein * (1.0 - towards_edge);
  Color c = v < 0.5 ? Mix(dark, middle, v / 0.5) : Mix(middle, light, (v - 0.5) / 0.5);
  // The midrib: a pale line fading towards the tip.
  const double rib = 1.0 - Smoothstep(0.6, 2.2, towards_edge * 0.5 * width);
  c = Mix(c, Color{150.0, 178.0, 96.0}, 0.55 * rib * (1.0 - u));
  return c;
}

}  // namespace

void PaintLeaf(Canvas& canvas, const LeafPlacement& leaf) {
  const Vec2 axis{Cosine(leaf.angle), Sine(leaf.angle)};
  const Vec2 normal{-axis.y, axis.x};
  const Vec2 tip{leaf.base.x + axis.x * leaf.length, leaf.base.y + axis.y * leaf.length};
  const double reach = 0.6 * leaf.width + std::fabs(leaf.bend) * leaf.length + 2.0;
  const int x0 = std::max(0, static_cast<int>(std::min(leaf.base.x, tip.x) - reach));
  const int x1 = std::min(canvas.width - 1, static_cast<int>(std::max(leaf.base.x, tip.x) + reach));
  const int y0 = std::max(0, static_cast<int>(std::min(leaf.base.y, tip.y) - reach));
  const int y1 = std::min(canvas.height - 1, static_cast<int>(std::max(leaf.base.y, tip.y) + reach));

  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double rx = x + 0.5 - leaf.base.x, ry = y + 0.5 - leaf.base.y;
      const double u = (rx * axis.x + ry * axis.y) / leaf.length;
      const double v = rx * normal.x + ry * normal.y - leaf.bend * leaf.length * u * u;
      double w = HalfWidth(u, leaf.width);
      if (w <= 0.0) {
        continue;
      }
      // Fine teeth along the edge, each leaning towards the tip.
      const double tooth = u * kSerrations - std::floor(u * kSerrations);
      w = w - kToothDepth * tooth * tooth * Smoothstep(0.0, 0.25, w / leaf.width);
      const double coverage = Clamp01(0.5 + (w - std::fabs(v)) * 0.9);
      if (coverage <= 0.0) {
        continue;
      }
      Color c = LeafColor(u, v, v / w, leaf.width);
      const double grain = LayeredNoise2d(rx / 14.0, ry / 14.0, 2, kLeafNoiseSeed) - 0.5;
      c = Scale(c, 1.0 + 0.16 * grain);
      const std::size_t i = canvas.Index(x, y);
      canvas.colors[i] = Mix(canvas.colors[i], c, coverage);
      canvas.solid[i] = std::max(canvas.solid[i], coverage);
    }
  }
}

}  // namespace assetgen
