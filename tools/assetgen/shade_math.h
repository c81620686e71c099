// Small numeric helpers. Everything here uses only + - * / and sqrt, which
// IEEE double rounds the same way in every build, so the assets come out
// byte-identical whatever the optimisation level or C library.
#pragma once

#include <cstdint>

namespace assetgen {

inline constexpr double kPi = 3.14159265358979323846;

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
};

struct Color {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};

double Clamp01(double v);
double Mix(double a, double b, double t);
Color Mix(const Color& a, const Color& b, double t);
Color Scale(const Color& c, double k);
double Smoothstep(double edge0, double edge1, double x);

// Own series instead of std::sin/std::cos: libm results may differ between
// library versions and compile-time folding.
double Sine(double radians);
double Cosine(double radians);
double ArcTangent2(double y, double x);  // like atan2: (-pi, pi]
double Exponential(double x);

// Rounds to the nearest byte after clamping to [0, 255].
std::uint8_t ToByte(double v);

}  // namespace assetgen
