/*
 * Derives biquad coefficients from a frequency, q and sample rate, then runs samples one at a time
 * through the resulting recurrence; until a Set method is called, the defaults pass samples
 * through unchanged.
 */
#include "assetgen/audio_filters.h"

#include "assetgen/shade_math.h"

namespace assetgen {

namespace {

struct Angle {
  double cos_w, alpha;
};

Angle AngleFor(double frequency, double q, double sample_rate) {
  const double w = 2.0 * kPi * frequency / sample_rate;
  return {Cosine(w), Sine(w) / (2.0 * q)};
}

}  // namespace

// Scales everything so that the divisor a0 becomes 1, which lets Process() leave it out; a0 must
// not be zero.
void Biquad::Set(double b0, double b1, double b2, double a0, double a1, double a2) {
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

void Biquad::SetBandPass(double frequency, double q, double sample_rate) {
  const Angle a = AngleFor(frequency, q, sample_rate);
  Set(a.alpha, 0.0, -a.alpha, 1.0 + a.alpha, -2.0 * a.cos_w, 1.0 - a.alpha);
}

void Biquad::SetLowPass(double frequency, double q, double sample_rate) {
  const Angle a = AngleFor(frequency, q, sample_rate);
  // The gain at 0 Hz is 4b / (2 - 2 cos w) = 1, so a steady level keeps its height.
  const double b = 0.5 * (1.0 - a.cos_w);
  Set(b, 2.0 * b, b, 1.0 + a.alpha, -2.0 * a.cos_w, 1.0 - a.alpha);
}

void Biquad::SetHighPass(double frequency, double q, double sample_rate) {
  const Angle a = AngleFor(frequency, q, sample_rate);
  const double b = 0.5 * (1.0 + a.cos_w);
  Set(b, -2.0 * b, b, 1.0 + a.alpha, -2.0 * a.cos_w, 1.0 - a.alpha);
}

double Biquad::Process(double x) {
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  // Each older value must be saved before the newer one overwrites it.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

}  // namespace assetgen
