// Listening to a recording as a person would, with numbers: loudness over
// windows, and where a reference sound lies in a recording.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace belvo::sound {

inline constexpr int kRate = 44100;

inline int64_t FramesOf(double seconds) { return static_cast<int64_t>(seconds * kRate); }
inline double MsOf(int64_t frames) { return frames * 1000.0 / kRate; }

// A 16-bit PCM WAVE file as mono at its own rate (empty when it is not one); `rate` is set.
std::vector<float> ReadWaveMono(const std::string& path, int& rate);

// Writes `sound` as a 16-bit mono WAVE file at kRate, for a person to listen to.
void WriteWaveMono(const std::string& path, const std::vector<float>& sound);

// The RMS of [from, from + count), 0 outside the sound.
double Rms(const std::vector<float>& sound, int64_t from, int64_t count);

// The first frame at or after `from` where 10 ms windows reach `level` RMS, or -1.
int64_t FirstLoud(const std::vector<float>& sound, int64_t from, double level);

// Where `reference[ref_from, ref_from + count)` lies in `recording`, as the
// lag L with recording[t + L] = reference[t], searched in [lag_min, lag_max];
// first on 1-ms loudness, then to the frame within 25 ms of that. `match` is the normalised
// correlation there (1: the same sound).
struct Alignment {
  int64_t lag = 0;
  double match = 0;
};
Alignment Align(const std::vector<float>& recording, const std::vector<float>& reference, int64_t ref_from,
                int64_t count, int64_t lag_min, int64_t lag_max);

}  // namespace belvo::sound
