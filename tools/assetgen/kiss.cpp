#include "assetgen/kiss.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "assetgen/audio_filters.h"
#include "assetgen/random_bits.h"
#include "assetgen/shade_math.h"
#include "assetgen/smooth_noise.h"

namespace assetgen {

namespace {

constexpr double kRate = kKissSampleRate;
constexpr std::uint64_t kNoiseSeed = 0x4B155ull;
constexpr std::uint32_t kFlutterSeed = 7u;
constexpr double kPeak = 0.70794578438413791;  // -3 dBFS

// Moments of the kiss, in seconds.
constexpr double kFirstPop = 0.018;   // the lips part...
constexpr double kSecondPop = 0.029;  // ...not quite all at once
constexpr double kBreathStart = 0.040;
constexpr double kBreathFull = 0.080;   // from here the breath dies away...
constexpr double kBreathDecay = 0.120;  // ...by 1/e every this many seconds
constexpr double kFadeIn = 0.0015;
constexpr double kFadeOut = 0.060;

double Seconds(int n) { return n / kRate; }

// A transient's envelope: a straight rise over `attack`, then exponential decay.
double Burst(double t, double attack, double decay) {
  if (t < 0.0) {
    return 0.0;
  }
  return t < attack ? t / attack : Exponential(-(t - attack) / decay);
}

// Raised-cosine ramp from 0 to 1 over [start, start + length].
double Ramp(double t, double start, double length) {
  const double u = Clamp01((t - start) / length);
  return 0.5 - 0.5 * Cosine(kPi * u);
}

// Lips pressing together: a faint, dull murmur leading into the smack.
double ContactLevel(double t) {
  return 0.05 * Ramp(t, 0.0, 0.004) * (1.0 - Ramp(t, kFirstPop - 0.004, 0.005)) * (0.6 + 0.4 * t / kFirstPop);
}

// The kiss before levelling: the voices summed, DC removed.
std::vector<double> RenderDry() {
  RandomBits random(kNoiseSeed);
  std::vector<double> dry(kKissSamples);

  Biquad smack_bright, smack_body, contact_tone;
  smack_bright.SetBandPass(2600.0, 1.3, kRate);
  smack_body.SetBandPass(1500.0, 1.0, kRate);
  contact_tone.SetLowPass(600.0, 0.7, kRate);
  Biquad first_formant, second_formant, breath_band, breath_soften;
  breath_soften.SetLowPass(4800.0, 0.7, kRate);
  Biquad dc_block;
  dc_block.SetHighPass(45.0, 0.7071, kRate);

  for (int n = 0; n < kKissSamples; ++n) {
    const double t = Seconds(n);
    const double lip_noise = random.SignedUnit();
    const double air_noise = random.SignedUnit();

    // The smack: two bursts of noise, a sharp attack and a few ms of decay.
    const double pops = Burst(t - kFirstPop, 0.0004, 0.0022) + 0.6 * Burst(t - kSecondPop, 0.0005, 0.003);
    const double pop_noise = lip_noise * pops;
    const double smack = 1.6 * smack_bright.Process(pop_noise) + 1.1 * smack_body.Process(pop_noise);

    // "Mwa": the opening mouth rings at a low, rising resonance.
    const double opening = Clamp01((t - kFirstPop) / 0.07);
    first_formant.SetBandPass(250.0 + 110.0 * opening, 6.0, kRate);
    second_formant.SetBandPass(950.0 + 250.0 * opening, 4.0, kRate);
    const double mwa_drive = air_noise * Burst(t - kFirstPop, 0.003, 0.028) + 3.0 * pop_noise;
    const double mwa = 5.0 * first_formant.Process(mwa_drive) + 1.2 * second_formant.Process(mwa_drive);

    // The breath: wide band noise that softens and darkens as it fades.
    const double settle = Clamp01((t - kBreathStart) / 0.45);
    breath_band.SetBandPass(2100.0 - 800.0 * settle, 0.8, kRate);
    const double flutter = 0.8 + 0.4 * SmoothNoise1d(t * 45.0, kFlutterSeed);
    const double breath_level =
        Ramp(t, kBreathStart, kBreathFull - kBreathStart) * Exponential(-std::max(0.0, t - kBreathFull) / kBreathDecay);
    const double breath = 0.42 * breath_soften.Process(breath_band.Process(air_noise * breath_level * flutter));

    const double contact = ContactLevel(t) * contact_tone.Process(lip_noise);

    dry[n] = dc_block.Process(smack + mwa + breath + contact);
  }
  return dry;
}

}  // namespace

std::vector<std::int16_t> RenderKiss() {
  const std::vector<double> dry = RenderDry();
  double peak = 0.0;
  for (double s : dry) {
    peak = std::max(peak, std::fabs(s));
  }
  const double gain = kPeak / peak;
  const double end = Seconds(kKissSamples - 1);

  std::vector<std::int16_t> samples(kKissSamples);
  for (int n = 0; n < kKissSamples; ++n) {
    const double t = Seconds(n);
    // Start and end at zero so neither edge clicks.
    const double edges = Ramp(t, 0.0, kFadeIn) * (1.0 - Ramp(t, end - kFadeOut, kFadeOut));
    const double value = dry[n] * gain * edges * 32767.0;
    samples[n] = static_cast<std::int16_t>(std::floor(value + 0.5));
  }
  return samples;
}

}  // namespace assetgen
