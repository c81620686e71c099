// Second-order filters for the sounds (the usual biquad forms), with
// coefficients from our own sine and cosine so every build agrees.
#pragma once

namespace assetgen {

class Biquad {
 public:
  // Peak gain 1 at `frequency`; `q` sets the width.
  void SetBandPass(double frequency, double q, double sample_rate);
  void SetLowPass(double frequency, double q, double sample_rate);
  void SetHighPass(double frequency, double q, double sample_rate);

  // Coefficients may change between samples (sweeps); the state carries over.
  double Process(double x);

 private:
  void Set(double b0, double b1, double b2, double a0, double a1, double a2);

  double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
  double x1_ = 0.0, x2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};

}  // namespace assetgen
