#include "assetgen/heart.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

namespace {

// The classic curve x = 16 sin^3 t, y = 13 cos t - 5 cos 2t - 2 cos 3t - cos 4t
// (y up): full round lobes and a gentle cleft. Its tip is a needle (sin^3
// vanishes too fast there), so a term that only matters near t = pi turns it
// into a clean V point.
constexpr int kOutlineVertices = 1536;
constexpr double kTipWidening = 7.0;

Vec2 CurvePoint(double t) {
  const double s = Sine(t);
  const double c = Cosine(t);
  const double c2 = c * c;
  const double cos2 = 2.0 * c2 - 1.0;
  const double cos3 = (4.0 * c2 - 3.0) * c;
  const double cos4 = 8.0 * c2 * c2 - 8.0 * c2 + 1.0;
  const double near_tip = 0.5 * (1.0 - c);
  const double tip = kTipWidening * s * std::fabs(s) * near_tip * near_tip * near_tip * near_tip;
  return {16.0 * s * s * s + tip, 13.0 * c - 5.0 * cos2 - 2.0 * cos3 - cos4};
}

const std::vector<Vec2>& CurveVertices() {
  static const std::vector<Vec2> vertices = [] {
    std::vector<Vec2> v;
    v.reserve(kOutlineVertices);
    for (int k = 0; k < kOutlineVertices; ++k) {
      v.push_back(CurvePoint(2.0 * kPi * k / kOutlineVertices));
    }
    return v;
  }();
  return vertices;
}

struct Bounds {
  double half_width, top, bottom;  // the curve is symmetric about x = 0
};

const Bounds& CurveBounds() {
  static const Bounds bounds = [] {
    Bounds b{0.0, CurveVertices()[0].y, CurveVertices()[0].y};
    for (const Vec2& v : CurveVertices()) {
      b.half_width = std::max(b.half_width, std::fabs(v.x));
      b.top = std::max(b.top, v.y);
      b.bottom = std::min(b.bottom, v.y);
    }
    return b;
  }();
  return bounds;
}

// Curve units -> pixels for a placement.
struct CurveFrame {
  double scale;  // pixels per curve unit
  Vec2 origin;   // pixel position of curve (0, 0)

  explicit CurveFrame(const HeartPlacement& placement) {
    scale = placement.width / (2.0 * CurveBounds().half_width);
    const double middle_y = 0.5 * (CurveBounds().top + CurveBounds().bottom);
    origin = {placement.centre.x, placement.centre.y + middle_y * scale};
  }
  Vec2 ToPixel(Vec2 c) const { return {origin.x + c.x * scale, origin.y - c.y * scale}; }
  Vec2 ToCurve(Vec2 p) const { return {(p.x - origin.x) / scale, (origin.y - p.y) / scale}; }
};

double Power(double base, int exponent) {
  double result = 1.0;
  for (int i = 0; i < exponent; ++i) {
    result *= base;
  }
  return result;
}

// The heart's surface as an inflated balloon: solve laplace(h) = -4 inside
// the outline with h = 0 outside (for a disc of radius R this gives
// R^2 - r^2), and take sqrt(h) as the height, a hemisphere for a disc.
// Smooth everywhere inside, unlike anything built from edge distances.
// Fixed sweep count and order keep it reproducible.
std::vector<double> Inflate(const std::vector<double>& depth_px, int w, int h) {
  const int n = std::max(w, h);
  const double omega = 2.0 / (1.0 + Sine(kPi / n));  // optimal SOR factor for an n-wide grid
  const int sweeps = 3 * n;
  std::vector<double> u(depth_px.size(), 0.0);
  for (int sweep = 0; sweep < sweeps; ++sweep) {
    for (int y = 1; y < h - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        if (depth_px[i] <= 0.0) {
          continue;
        }
        const double target = 0.25 * (u[i - 1] + u[i + 1] + u[i - w] + u[i + w] + 4.0);
        u[i] = u[i] + omega * (target - u[i]);
      }
    }
  }
  for (double& v : u) {
    v = std::sqrt(std::max(v, 0.0));
  }
  return u;
}

// Flattens the inflated surface a little so the heart reads as a glossy
// pillow rather than a ball.
constexpr double kHeightScale = 0.8;

struct Normal {
  double x, y, z;  // picture axes: x right, y down, z towards the viewer
};

// Colour of the heart at a point `c` in curve units. depth: curve units inside
// the outline (negative outside); n: surface normal.
Color ShadeHeart(Vec2 c, double depth, const Normal& n, double glow) {
  // Body: light cherry at the upper left to deep crimson at the tip.
  const Color light{250.0, 78.0, 96.0};
  const Color middle{222.0, 20.0, 50.0};
  const Color deep{138.0, 4.0, 30.0};
  const double along = Clamp01(0.5 - 0.034 * c.y + 0.012 * c.x);
  Color color =
      along < 0.45 ? Mix(light, middle, Smoothstep(0.0, 0.45, along)) : Mix(middle, deep, Smoothstep(0.45, 1.0, along));

  // Lit from the upper left and a little in front.
  const double l_len = std::sqrt(0.45 * 0.45 + 0.6 * 0.6 + 0.66 * 0.66);
  const double lx = -0.45 / l_len, ly = -0.6 / l_len, lz = 0.66 / l_len;
  const double lambert = std::max(0.0, n.x * lx + n.y * ly + n.z * lz);
  color = Scale(color, 0.7 + 0.42 * lambert);

  // A darker rim all around, strongest right at the edge.
  const double inside = std::max(depth, 0.0);
  const double rim = 1.0 - Smoothstep(0.0, 1.6, inside);
  color = Mix(color, Scale(deep, 0.75), 0.4 * rim * rim);

  // Specular: a broad soft bloom plus a tighter gloss, strongest on the
  // left lobe (the light sits up there), kept off the very edge.
  const double hz = lz + 1.0;
  const double h_len = std::sqrt(lx * lx + ly * ly + hz * hz);
  const double n_dot_h = std::max(0.0, (n.x * lx + n.y * ly + n.z * hz) / h_len);
  const double left_lobe = Mix(0.35, 1.0, 1.0 - Smoothstep(-6.0, 4.0, c.x));
  const double keep_in = Smoothstep(0.3, 1.4, inside);
  const double bloom = Power(n_dot_h, 10);
  const double gloss = Smoothstep(0.962, 0.998, n_dot_h);
  const double white = std::min(1.0, (0.32 * bloom + 0.8 * gloss) * left_lobe * keep_in);

  // Light bounced back from below catches the lower-right rim.
  const double turned = 1.0 - n.z;
  const double facing = Clamp01(0.6 * n.x + 0.8 * n.y);
  const double bounce = turned * turned * facing * keep_in;

  color = Mix(color, Color{255.0, 110.0, 130.0}, 0.35 * bounce);
  color = Mix(color, Color{255.0, 250.0, 252.0}, white);

  // The beat frame: a touch brighter and warmer.
  return {color.r * (1.0 + 0.07 * glow) + 10.0 * glow, color.g * (1.0 + 0.08 * glow) + 3.0 * glow,
          color.b * (1.0 + 0.08 * glow) + 4.0 * glow};
}

}  // namespace

double HeartHeightForWidth(double width) {
  const Bounds& b = CurveBounds();
  return width * (b.top - b.bottom) / (2.0 * b.half_width);
}

Outline HeartOutline(const HeartPlacement& placement) {
  const CurveFrame frame(placement);
  std::vector<Vec2> pixels;
  pixels.reserve(CurveVertices().size());
  for (const Vec2& v : CurveVertices()) {
    pixels.push_back(frame.ToPixel(v));
  }
  return Outline(std::move(pixels), std::max(4.0, placement.width / 24.0));
}

Image RenderHeart(int frame_width, int frame_height, const HeartLook& look) {
  HeartPlacement placement{{0.5 * frame_width, 0.5 * frame_height}, look.width};
  if (look.snap_top) {
    const double height = HeartHeightForWidth(look.width);
    placement.centre.y = std::floor(0.5 * (frame_height - height) + 0.5) + 0.5 * height;
  }
  const CurveFrame frame(placement);
  const Outline outline = HeartOutline(placement);
  const double reach = 10.0 * frame.scale + 2.0;  // deeper than the surface profile reaches

  const int w = frame_width, h = frame_height;
  const std::size_t count = static_cast<std::size_t>(w) * h;
  std::vector<double> depth_px(count);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      depth_px[i] = -outline.SignedDistance({x + 0.5, y + 0.5}, reach);
    }
  }
  std::vector<double> height = Inflate(depth_px, w, h);
  for (double& v : height) {
    v *= kHeightScale;
  }

  auto height_at = [&](int x, int y) {
    return height[static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
  };

  Image image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      const double gx = 0.5 * (height_at(x + 1, y) - height_at(x - 1, y));
      const double gy = 0.5 * (height_at(x, y + 1) - height_at(x, y - 1));
      const double len = std::sqrt(gx * gx + gy * gy + 1.0);
      const Normal n{-gx / len, -gy / len, 1.0 / len};

      const Vec2 c = frame.ToCurve({x + 0.5, y + 0.5});
      const Color color = ShadeHeart(c, depth_px[i] / frame.scale, n, look.glow);
      Pixel& px = image.At(x, y);
      px.a = ToByte(255.0 * Clamp01(0.5 + depth_px[i] / look.edge_softness));
      if (px.a == 0 && look.clear_hidden_color) {
        continue;
      }
      px.r = ToByte(color.r);
      px.g = ToByte(color.g);
      px.b = ToByte(color.b);
    }
  }
  return image;
}

}  // namespace assetgen
