#include "assetgen/bubble.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "assetgen/shade_math.h"

namespace assetgen {

namespace {

// Layout the card relies on (pixels, y down, right/bottom exclusive): it
// draws text into the body and lines the trail up with the heart artwork.
constexpr int kBodyRowLimit = 220;  // the body stays above this row
struct Rect {
  int left, top, right, bottom;
};
// Each trail circle fills its box; the last one keeps a one-pixel margin.
struct TrailCircle {
  Rect box;
  int margin;
};
constexpr std::array<TrailCircle, 4> kTrail{{
    {{308, 345, 325, 362}, 0},
    {{270, 326, 297, 353}, 0},
    {{228, 288, 267, 327}, 0},
    {{182, 222, 237, 277}, 1},
}};

// Body: a cloud of puffs around the text area (x 34..311, y 30..189). Puff
// centres sit just inside a rounded rectangle, evenly spaced along it with
// one at the top centre; a smooth minimum merges them into soft creases.
constexpr Vec2 kBodyCentre{173.0, 109.5};
constexpr double kCoreHalfWidth = 146.0;
constexpr double kCoreHalfHeight = 86.0;
constexpr double kCoreCorner = 40.0;
constexpr int kPuffs = 16;
constexpr double kPuffRadius = 32.0;
constexpr double kPuffInset = 12.0;  // puffs reach kPuffRadius - kPuffInset beyond the core
constexpr double kCreaseSoftness = 7.0;

double RoundedRectDistance(Vec2 p) {
  const double qx = std::fabs(p.x - kBodyCentre.x) - (kCoreHalfWidth - kCoreCorner);
  const double qy = std::fabs(p.y - kBodyCentre.y) - (kCoreHalfHeight - kCoreCorner);
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - kCoreCorner;
}

// Point at arc length `s` along the core's outline, clockwise from the top
// centre, moved `inset` towards the inside.
Vec2 CorePoint(double s, double inset) {
  const double straight_x = 2.0 * (kCoreHalfWidth - kCoreCorner);
  const double straight_y = 2.0 * (kCoreHalfHeight - kCoreCorner);
  const double arc = 0.5 * kPi * kCoreCorner;
  const double r = kCoreCorner - inset;
  const double ex = kCoreHalfWidth - kCoreCorner, ey = kCoreHalfHeight - kCoreCorner;
  // The outline as pieces: half top edge, then corner, side, corner, ... (picture axes, y down).
  struct Piece {
    double length;
    bool is_arc;
    Vec2 from;           // start of a straight piece, or centre of an arc
    Vec2 direction;      // direction of a straight piece
    double start_angle;  // arcs: angle where the piece starts
  };
  const Piece pieces[] = {
      {0.5 * straight_x, false, {0.0, -ey - r}, {1.0, 0.0}, 0.0}, {arc, true, {ex, -ey}, {}, -0.5 * kPi},
      {straight_y, false, {ex + r, -ey}, {0.0, 1.0}, 0.0},        {arc, true, {ex, ey}, {}, 0.0},
      {straight_x, false, {ex, ey + r}, {-1.0, 0.0}, 0.0},        {arc, true, {-ex, ey}, {}, 0.5 * kPi},
      {straight_y, false, {-ex - r, ey}, {0.0, -1.0}, 0.0},       {arc, true, {-ex, -ey}, {}, kPi},
      {0.5 * straight_x, false, {-ex, -ey - r}, {1.0, 0.0}, 0.0},
  };
  for (const Piece& piece : pieces) {
    if (s <= piece.length) {
      Vec2 local;
      if (piece.is_arc) {
        const double angle = piece.start_angle + 0.5 * kPi * s / piece.length;
        local = {piece.from.x + r * Cosine(angle), piece.from.y + r * Sine(angle)};
      } else {
        local = {piece.from.x + piece.direction.x * s, piece.from.y + piece.direction.y * s};
      }
      return {kBodyCentre.x + local.x, kBodyCentre.y + local.y};
    }
    s -= piece.length;
  }
  return {kBodyCentre.x, kBodyCentre.y - kCoreHalfHeight + inset};
}

double Perimeter() {
  return 4.0 * (kCoreHalfWidth - kCoreCorner) + 4.0 * (kCoreHalfHeight - kCoreCorner) + 2.0 * kPi * kCoreCorner;
}

// Polynomial smooth minimum: equals min() away from the seam, rounds it within k.
double SmoothMin(double a, double b, double k) {
  const double h = Clamp01(0.5 + 0.5 * (b - a) / k);
  return Mix(b, a, h) - k * h * (1.0 - h);
}

class Cloud {
 public:
  Cloud() {
    for (int i = 0; i < kPuffs; ++i) {
      puffs_[i] = CorePoint(Perimeter() * i / kPuffs, kPuffInset);
    }
  }
  // Signed Distance (negative inside), exact away from the creases.
  double Distance(Vec2 p) const {
    double d = RoundedRectDistance(p);
    for (const Vec2& c : puffs_) {
      const double dx = p.x - c.x, dy = p.y - c.y;
      d = SmoothMin(d, std::sqrt(dx * dx + dy * dy) - kPuffRadius, kCreaseSoftness);
    }
    return d;
  }

 private:
  std::array<Vec2, kPuffs> puffs_;
};

struct BubbleShade {
  Color color;
  double alpha;  // 0..255
};

// Fill for every part of the bubble. depth: pixels inside the edge;
// t: 0 at the top of the part to 1 at its bottom.
BubbleShade ShadeBubble(double depth, double t) {
  const double coverage = Clamp01(0.5 + depth);
  const Color top{255.0, 254.0, 252.0};
  const Color bottom{255.0, 250.0, 248.0};
  const Color blush{252.0, 236.0, 241.0};
  const Color rim_color{214.0, 178.0, 192.0};

  // A faint pink glow just inside the edge, then the thin rim itself.
  const double glow = 1.0 - Smoothstep(0.0, 11.0, depth);
  const double rim = 1.0 - Smoothstep(0.7, 2.8, depth);
  Color color = Mix(top, bottom, Clamp01(t));
  color = Mix(color, blush, 0.6 * glow * glow);
  color = Mix(color, rim_color, 0.85 * rim);

  const double body_alpha = Mix(247.0, 236.0, Clamp01(t));
  return {color, coverage * Mix(body_alpha, 212.0, rim)};
}

Pixel ToPixel(const BubbleShade& shade) {
  Pixel p;
  p.a = ToByte(shade.alpha);
  if (p.a == 0) {
    p.r = p.g = p.b = 255;  // keep a white under transparent pixels
    return p;
  }
  p.r = ToByte(shade.color.r);
  p.g = ToByte(shade.color.g);
  p.b = ToByte(shade.color.b);
  return p;
}

}  // namespace

Image RenderBubble() {
  Image image(kBubbleWidth, kBubbleHeight);
  for (Pixel& p : image.pixels) {
    p = {255, 255, 255, 0};
  }

  const Cloud cloud;
  for (int y = 0; y < kBodyRowLimit; ++y) {
    for (int x = 0; x < kBubbleWidth; ++x) {
      const double depth = -cloud.Distance({x + 0.5, y + 0.5});
      image.At(x, y) = ToPixel(ShadeBubble(depth, y / static_cast<double>(kBodyRowLimit - 1)));
    }
  }

  for (const TrailCircle& circle : kTrail) {
    const Rect& r = circle.box;
    const double cx = 0.5 * (r.left + r.right), cy = 0.5 * (r.top + r.bottom);
    const double radius = 0.5 * (r.right - r.left) - circle.margin;
    // Only pixels of the box are touched, so nothing spills outside it.
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        const double depth = radius - std::sqrt(dx * dx + dy * dy);
        const double t = (y + 0.5 - (cy - radius)) / (2.0 * radius);
        image.At(x, y) = ToPixel(ShadeBubble(depth, t));
      }
    }
  }
  return image;
}

}  // namespace assetgen
