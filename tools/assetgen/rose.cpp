#include "assetgen/rose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "assetgen/random_bits.h"
#include "assetgen/smooth_noise.h"

namespace assetgen {

namespace {

constexpr std::uint64_t kPetalSeed = 0xB10550Bull;

// One ring of petals, outermost first. reach: the petals' radius as a
// fraction of the rose's; spread: how much of its share of the circle each
// petal covers (above 1 they overlap); twist: how far the petal turns
// between its base and its rim (a spiral, radians).
struct Ring {
  int petals;
  double reach;
  double spread;
  double twist;
};
constexpr std::array<Ring, 10> kRings{{
    {5, 1.00, 1.28, 0.18},
    {5, 0.89, 1.32, 0.22},
    {5, 0.78, 1.35, 0.28},
    {5, 0.67, 1.38, 0.32},
    {4, 0.56, 1.42, 0.38},
    {4, 0.45, 1.48, 0.45},
    {3, 0.35, 1.55, 0.55},
    {3, 0.26, 1.62, 0.70},
    {2, 0.18, 1.75, 0.95},
    {2, 0.10, 1.85, 1.30},
}};
constexpr double kLiftPerRing = 2.8;   // px the inner rings rise towards the viewer (up in the picture)
constexpr double kShadowReach = 14.0;  // px of soft shade outside each petal
constexpr double kCastReach = 9.0;     // px over which a cast shadow's edge softens
constexpr Vec2 kCastOffset{2.5, 3.5};  // shadows fall away from the light at the upper left
constexpr Vec2 kTowardsLight{-0.5547, -0.8321};

struct Petal {
  int ring;
  Vec2 centre;        // of its ring, in pixels
  double angle;       // direction of its middle at the base
  double half_width;  // angular, at the rim
  double radius;      // px
  double twist;
  double pointed;  // 0 = round rim, 1 = a pointed, rolled-back tip
  std::uint32_t seed;
};

std::vector<Petal> LayOutPetals(const RosePlacement& rose) {
  RandomBits random(kPetalSeed);
  std::vector<Petal> petals;
  double ring_start = 0.3;
  for (int r = 0; r < static_cast<int>(kRings.size()); ++r) {
    const Ring& ring = kRings[r];
    const double share = 2.0 * kPi / ring.petals;
    const Vec2 centre{rose.centre.x, rose.centre.y - kLiftPerRing * r};
    for (int k = 0; k < ring.petals; ++k) {
      Petal p;
      p.ring = r;
      p.centre = centre;
      p.angle = ring_start + share * k + 0.22 * random.SignedUnit();
      p.half_width = 0.5 * share * ring.spread * (1.0 + 0.08 * random.SignedUnit());
      p.radius = rose.radius * ring.reach * (1.0 + 0.07 * random.SignedUnit());
      p.twist = ring.twist * (1.0 + 0.25 * random.SignedUnit());
      p.pointed = random.Unit() * (1.0 - 0.08 * r);
      p.seed = static_cast<std::uint32_t>(random.Next() >> 40);
      petals.push_back(p);
    }
    // Each ring sits in the gaps of the one outside it, a little turned.
    ring_start += 0.5 * share + 0.9;
  }
  return petals;
}

double WrapAngle(double a) { return a - 2.0 * kPi * std::floor((a + kPi) / (2.0 * kPi)); }

// Where a pixel falls on a petal.
struct PetalPoint {
  double distance;  // px inside the petal's outline (negative outside)
  double along;     // 0 at the base, 1 at the rim
  double across;    // -1..1 from one side to the other
  double facing;    // direction of this part of the petal against the light, -1..1
};

PetalPoint Locate(const Petal& p, double tilt, double px, double py) {
  const double dx = px - p.centre.x;
  const double dy = (py - p.centre.y) / tilt;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double phi = ArcTangent2(dy, dx);
  const double s = r / p.radius;
  const double middle = p.angle + p.twist * std::min(s, 1.2);
  // Narrow at the base, full width towards the rim.
  const double half_width = p.half_width * (0.72 + 0.28 * std::sqrt(std::min(s, 1.0)));
  const double d = WrapAngle(phi - middle);
  const double t = d / half_width;
  const double t_clamped = std::max(-1.0, std::min(1.0, t));
  // A rounded or pointed rim with a faint ripple.
  const double round = std::sqrt(1.0 - t_clamped * t_clamped);
  const double shape = Mix(round, 1.0 - std::fabs(t_clamped), 0.55 * p.pointed);
  const double ripple = 0.016 * Sine(5.0 * t_clamped + static_cast<double>(p.seed % 97));
  const double rim = p.radius * (0.8 + 0.2 * shape + ripple);

  // Pixel distances: squash the radial part the way the view squashes it.
  const double view = std::sqrt(dx * dx + dy * dy * tilt * tilt) / std::max(r, 1e-9);
  const double radial = (rim - r) * view;
  const double sideways = (half_width - std::fabs(d)) * r;
  const double la = Cosine(middle), lb = Sine(middle);
  return {std::min(radial, sideways), r / rim, t, -(la * kTowardsLight.x + lb * kTowardsLight.y)};
}

// Deep velvet red: dark down in the cup, brighter up the petal, a lighter
// rolled rim. `light` is the flower's overall light at this point.
Color PetalColor(const Petal& p, const PetalPoint& at, double light) {
  const Color deep{44.0, 0.0, 10.0};
  const Color body{158.0, 4.0, 26.0};
  const Color bright{216.0, 26.0, 44.0};
  const Color rim{240.0, 76.0, 84.0};
  const Color sheen{255.0, 156.0, 156.0};
  const double along = Clamp01(at.along);
  const double cup = Smoothstep(0.05, 1.0, along);
  // The inner wall facing the light is lit; its rolled rim faces the other way.
  const double wall_light = 0.58 + 0.42 * at.facing;
  const double rim_light = 0.5 - 0.5 * at.facing;
  const double across = at.across * at.across;
  const double streak = SmoothNoise1d(at.across * 6.0 + 2.5 * along, p.seed) - 0.5;
  const double depth = 1.0 - 0.03 * p.ring;
  double v = cup * wall_light * (0.86 + 0.14 * (1.0 - across)) * depth * light + 0.1 * streak * cup;
  v = Clamp01(v);
  Color c = v < 0.55 ? Mix(deep, body, Smoothstep(0.0, 0.55, v)) : Mix(body, bright, Smoothstep(0.55, 1.0, v));
  // Outer petals roll back further, so their rims show a wider band.
  const double outer = 1.0 - p.ring / static_cast<double>(kRings.size() - 1);
  const double roll_start = 0.86 - 0.05 * outer - 0.04 * p.pointed;
  const double roll = Smoothstep(roll_start, 0.985, along);
  c = Mix(c, rim, roll * (0.35 + 0.5 * rim_light) * light * depth);
  // A velvet sheen along the crest of the lit rims.
  const double crest = Smoothstep(0.93, 0.975, along) * (1.0 - Smoothstep(0.975, 1.0, along));
  c = Mix(c, sheen, 0.45 * crest * rim_light * rim_light * light);
  return c;
}

}  // namespace

void PaintRose(Canvas& canvas, const RosePlacement& rose) {
  const std::vector<Petal> petals = LayOutPetals(rose);
  for (const Petal& p : petals) {
    const double reach_x = p.radius * 1.05 + kShadowReach;
    const double reach_y = p.radius * 1.05 * rose.tilt + kShadowReach;
    const int x0 = std::max(0, static_cast<int>(p.centre.x - reach_x));
    const int x1 = std::min(canvas.width - 1, static_cast<int>(p.centre.x + reach_x));
    const int y0 = std::max(0, static_cast<int>(p.centre.y - reach_y));
    const int y1 = std::min(canvas.height - 1, static_cast<int>(p.centre.y + reach_y));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const PetalPoint at = Locate(p, rose.tilt, px, py);
        const PetalPoint caster = Locate(p, rose.tilt, px - kCastOffset.x, py - kCastOffset.y);
        if (at.distance <= -kShadowReach && caster.distance <= -kCastReach) {
          continue;
        }
        const std::size_t i = canvas.Index(x, y);
        // Whatever lies under the petal's edge sits in its shade, and
        // more so on the side away from the light.
        const double gap = Clamp01(-at.distance / kShadowReach);
        const double ambient = 0.42 * (1.0 - gap) * (1.0 - gap);
        const double cast = 0.4 * Smoothstep(-kCastReach, 1.0, caster.distance);
        const double shade = (1.0 - (1.0 - ambient) * (1.0 - cast)) * canvas.solid[i];
        canvas.colors[i] = Scale(canvas.colors[i], 1.0 - shade);
        const double coverage = Clamp01(0.5 + at.distance);
        if (coverage > 0.0) {
          // The whole flower is lit a little more at its upper left.
          const double ox = (px - rose.centre.x) / rose.radius;
          const double oy = (py - rose.centre.y) / (rose.radius * rose.tilt);
          const double light = 1.0 + 0.16 * (ox * kTowardsLight.x + oy * kTowardsLight.y);
          canvas.colors[i] = Mix(canvas.colors[i], PetalColor(p, at, light), coverage);
          canvas.solid[i] = std::max(canvas.solid[i], coverage);
        }
      }
    }
  }
}

}  // namespace assetgen
