#include "assetgen/shade_math.h"

#include <cmath>

namespace assetgen {

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

double Mix(double a, double b, double t) { return a + (b - a) * t; }

Color Mix(const Color& a, const Color& b, double t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }

Color Scale(const Color& c, double k) { return {c.r * k, c.g * k, c.b * k}; }

double Smoothstep(double edge0, double edge1, double x) {
  const double t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0 - 2.0 * t);
}

double Sine(double radians) {
  // Reduce to [-pi, pi], then fold onto [-pi/2, pi/2] where the series
  // below is accurate to well under one ulp of what the pictures need.
  const double two_pi = 2.0 * kPi;
  double x = radians - two_pi * std::floor((radians + kPi) / two_pi);
  if (x > 0.5 * kPi) {
    x = kPi - x;
  } else if (x < -0.5 * kPi) {
    x = -kPi - x;
  }
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int n = 1; n <= 12; ++n) {
    term = term * (-x2 / (static_cast<double>(2 * n) * static_cast<double>(2 * n + 1)));
    sum = sum + term;
  }
  return sum;
}

double Cosine(double radians) { return Sine(radians + 0.5 * kPi); }

namespace {

// atan for |x| <= 1: two half-angle steps bring x below tan(pi/16), where
// twelve series terms are exact to the last bit that matters.
double ArcTangentUnit(double x) {
  for (int halving = 0; halving < 2; ++halving) {
    x = x / (1.0 + std::sqrt(1.0 + x * x));
  }
  const double x2 = x * x;
  double power = x;
  double sum = x;
  for (int n = 1; n <= 12; ++n) {
    power = -power * x2;
    sum = sum + power / static_cast<double>(2 * n + 1);
  }
  return 4.0 * sum;
}

}  // namespace

double ArcTangent2(double y, double x) {
  if (x == 0.0 && y == 0.0) {
    return 0.0;
  }
  const double ax = std::fabs(x), ay = std::fabs(y);
  // The angle from the positive x axis in the first quadrant.
  double a = ay <= ax ? ArcTangentUnit(ay / ax) : 0.5 * kPi - ArcTangentUnit(ax / ay);
  if (x < 0.0) {
    a = kPi - a;
  }
  return y < 0.0 ? -a : a;
}

double Exponential(double x) {
  // e^x = 2^k * e^r with |r| <= ln(2)/2; ldexp is exact.
  constexpr double kLn2 = 0.69314718055994530942;
  if (x < -700.0) {
    return 0.0;
  }
  const double k = std::floor(x / kLn2 + 0.5);
  const double r = x - k * kLn2;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n <= 18; ++n) {
    term = term * r / static_cast<double>(n);
    sum = sum + term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

std::uint8_t ToByte(double v) {
  if (!(v > 0.0)) {
    return 0;
  }
  if (v >= 255.0) {
    return 255;
  }
  return static_cast<std::uint8_t>(std::floor(v + 0.5));
}

}  // namespace assetgen
