#include "assetgen/bokeh.h"

#include <algorithm>
#include <cmath>

#include "assetgen/random_bits.h"
#include "assetgen/smooth_noise.h"

namespace assetgen {

namespace {

constexpr std::uint64_t kDiscSeed = 0x5EEDB0E4ull;
constexpr std::uint32_t kMottleSeed = 17u;
constexpr int kDiscs = 46;
constexpr int kSparks = 14;

double Gaussian(double distance_sq, double radius) { return Exponential(-distance_sq / (radius * radius)); }

// Screen blend: light adds up without ever passing white.
Color Screen(const Color& base, const Color& light, double amount) {
  auto one = [amount](double b, double l) { return 255.0 - (255.0 - b) * (1.0 - amount * l / 255.0); };
  return {one(base.r, light.r), one(base.g, light.g), one(base.b, light.b)};
}

// The soft light of the scene before any discs: peach above, deeper rose
// below, a golden glow from the upper left (where the flower's light comes
// from) and a pink one from the lower right.
Color Ambient(double x, double y, double w, double h) {
  const Color top{252.0, 206.0, 188.0};
  const Color bottom{214.0, 104.0, 126.0};
  Color c = Mix(top, bottom, Smoothstep(-0.1, 1.1, y / h));
  const double gx = x - 0.24 * w, gy = y - 0.1 * h;
  c = Screen(c, Color{255.0, 214.0, 140.0}, 0.75 * Gaussian(gx * gx + gy * gy, 0.42 * w));
  const double px = x - 0.9 * w, py = y - 0.85 * h;
  c = Screen(c, Color{255.0, 150.0, 170.0}, 0.35 * Gaussian(px * px + py * py, 0.4 * w));
  // Large, faint mottling, like foliage far behind the lens.
  const double m = LayeredNoise2d(x / 90.0, y / 90.0, 3, kMottleSeed) - 0.5;
  return Scale(c, 1.0 + 0.12 * m);
}

struct Disc {
  Vec2 centre;
  double radius;
  double strength;
  Color color;
};

// Out-of-focus highlights: flat discs with a slightly brighter rim and a soft edge.
double DiscProfile(double distance, double radius) {
  const double edge = std::max(1.2, 0.08 * radius);
  const double body = 1.0 - Smoothstep(radius - edge, radius + edge, distance);
  const double rim = Smoothstep(0.55 * radius, radius, distance);
  return body * (0.78 + 0.22 * rim * rim);
}

Color PickDiscColor(RandomBits& random) {
  const Color palette[] = {
      {255.0, 222.0, 150.0},  // gold
      {255.0, 240.0, 214.0},  // warm white
      {255.0, 176.0, 190.0},  // pink
      {255.0, 198.0, 160.0},  // peach
  };
  return palette[random.Next() % 4];
}

}  // namespace

void PaintBokehBackdrop(Canvas& canvas) {
  const double w = canvas.width, h = canvas.height;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      canvas.colors[canvas.Index(x, y)] = Ambient(x + 0.5, y + 0.5, w, h);
    }
  }

  RandomBits random(kDiscSeed);
  std::vector<Disc> discs;
  for (int i = 0; i < kDiscs; ++i) {
    Disc d;
    d.centre = {random.Range(-20.0, w + 20.0), random.Range(-20.0, h + 20.0)};
    // More discs up in the light.
    if (d.centre.y > 0.6 * h && random.Unit() < 0.5) {
      d.centre.y = random.Range(-10.0, 0.5 * h);
    }
    d.radius = random.Range(9.0, 40.0);
    d.strength = random.Range(0.18, 0.42) * (1.0 - 0.35 * (d.radius - 9.0) / 31.0);
    d.color = PickDiscColor(random);
    discs.push_back(d);
  }
  for (const Disc& d : discs) {
    const int x0 = std::max(0, static_cast<int>(d.centre.x - d.radius - 3.0));
    const int x1 = std::min(canvas.width - 1, static_cast<int>(d.centre.x + d.radius + 3.0));
    const int y0 = std::max(0, static_cast<int>(d.centre.y - d.radius - 3.0));
    const int y1 = std::min(canvas.height - 1, static_cast<int>(d.centre.y + d.radius + 3.0));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double dx = x + 0.5 - d.centre.x, dy = y + 0.5 - d.centre.y;
        const double k = DiscProfile(std::sqrt(dx * dx + dy * dy), d.radius);
        if (k > 0.0) {
          Color& c = canvas.colors[canvas.Index(x, y)];
          c = Screen(c, d.color, d.strength * k);
        }
      }
    }
  }

  // Small golden sparks with a glow around them, mostly in the upper half.
  for (int i = 0; i < kSparks; ++i) {
    const Vec2 centre{random.Range(10.0, w - 10.0), random.Range(10.0, 0.75 * h)};
    const double core = random.Range(1.6, 3.2);
    const double glow = core * random.Range(4.0, 6.5);
    const double reach = 3.0 * glow;
    const int x0 = std::max(0, static_cast<int>(centre.x - reach));
    const int x1 = std::min(canvas.width - 1, static_cast<int>(centre.x + reach));
    const int y0 = std::max(0, static_cast<int>(centre.y - reach));
    const int y1 = std::min(canvas.height - 1, static_cast<int>(centre.y + reach));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double dx = x + 0.5 - centre.x, dy = y + 0.5 - centre.y;
        const double d2 = dx * dx + dy * dy;
        const double k = std::min(1.0, 0.9 * Gaussian(d2, core) + 0.45 * Gaussian(d2, glow));
        Color& c = canvas.colors[canvas.Index(x, y)];
        c = Screen(c, Color{255.0, 232.0, 170.0}, k);
      }
    }
  }
}

}  // namespace assetgen
