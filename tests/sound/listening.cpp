/*
 * Reads and writes 16-bit WAVE files as mono samples, and measures and matches such samples. Align
 * first reduces both sounds to one Rms value per kHop frames and correlates those over the whole
 * lag range, then correlates the samples themselves around the winner. FirstLoud rests on Rms too,
 * so how a window past either end counts is settled there. Nothing is resampled: positions and
 * lags are frames at whatever rate the samples have.
 */
#include "sound/listening.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "support/scratch_dir.h"

namespace belvo::sound {
namespace {

constexpr int64_t kHop = 44;  // about 1 ms

// Little-endian: the highest byte goes in first, so the bytes 44 AC 00 00 read as 0xAC44, which is
// 44100.
uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

std::vector<double> Loudness(const std::vector<float>& sound) {
  std::vector<double> out(sound.size() / kHop);
  for (size_t i = 0; i < out.size(); ++i) out[i] = Rms(sound, static_cast<int64_t>(i) * kHop, kHop);
  return out;
}

// Normalised correlation of a[i + lag] with b[i] for i in [from, from + count).
template <typename T>
double Correlation(const std::vector<T>& a, const std::vector<T>& b, int64_t from, int64_t count, int64_t lag) {
  double ab = 0, aa = 0, bb = 0;
  for (int64_t i = from; i < from + count; ++i) {
    int64_t j = i + lag;
    double x = j >= 0 && j < static_cast<int64_t>(a.size()) ? a[j] : 0;
    double y = i >= 0 && i < static_cast<int64_t>(b.size()) ? b[i] : 0;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  // Silence on either side gives 0 instead of a division by zero; otherwise the result lies
  // between -1 and 1.
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace

std::vector<float> ReadWaveMono(const std::string& path, int& rate) {
  const std::string b = testing::ReadFile(path);
  rate = 0;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return {};
  int channels = 0, bits = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    std::string id = b.substr(at, 4);
    size_t size = Le(b, at + 4, 4);
    size_t body = at + 8;
    if (id == "fmt " && size >= 16) {
      channels = static_cast<int>(Le(b, body + 2, 2));
      rate = static_cast<int>(Le(b, body + 4, 4));
      bits = static_cast<int>(Le(b, body + 14, 2));
    } else if (id == "data" && bits == 16 && channels > 0) {
      // A data size larger than the file, as in one cut short, is limited to the bytes there are.
      size = std::min(size, b.size() - body);
      std::vector<float> mono(size / 2 / channels);
      for (size_t f = 0; f < mono.size(); ++f) {
        double sum = 0;
        for (int c = 0; c < channels; ++c)
          sum += static_cast<int16_t>(Le(b, body + (f * channels + c) * 2, 2)) / 32768.0;
        mono[f] = static_cast<float>(sum / channels);
      }
      return mono;
    }
    // Chunks are padded to an even length: a 5-byte body moves on by 6.
    at = body + size + (size & 1);
  }
  return {};
}

void WriteWaveMono(const std::string& path, const std::vector<float>& sound) {
  auto le = [](std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  std::string out = "RIFF";
  // 36 is what follows this field before the samples: 4 for WAVE, 24 for the fmt chunk, 8 for the
  // data header.
  le(out, static_cast<uint32_t>(36 + sound.size() * 2), 4);
  out += "WAVEfmt ";
  le(out, 16, 4);
  le(out, 1, 2);
  le(out, 1, 2);
  le(out, kRate, 4);
  le(out, kRate * 2, 4);
  le(out, 2, 2);
  le(out, 16, 2);
  out += "data";
  le(out, static_cast<uint32_t>(sound.size() * 2), 4);
  for (float x : sound) le(out, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(x, -1.0f, 1.0f) * 32767)), 2);
  testing::WriteFile(path, out);
}

double Rms(const std::vector<float>& sound, int64_t from, int64_t count) {
  double sum = 0;
  int64_t n = 0;
  for (int64_t i = std::max<int64_t>(from, 0); i < std::min<int64_t>(from + count, sound.size()); ++i, ++n)
    sum += double(sound[i]) * sound[i];
  // Divides by count, not by the frames found, so frames outside the sound weigh in as silence: a
  // constant 0.5 with half the window past the end gives about 0.354.
  return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0;
}

int64_t FirstLoud(const std::vector<float>& sound, int64_t from, double level) {
  // 441 frames, moved on 44 at a time; the window's start is returned, so it can lie a little
  // before the sound itself.
  constexpr int64_t kWindow = kRate / 100;
  for (int64_t at = std::max<int64_t>(from, 0); at + kWindow <= static_cast<int64_t>(sound.size()); at += kWindow / 10)
    if (Rms(sound, at, kWindow) >= level) return at;
  return -1;
}

Alignment Align(const std::vector<float>& recording, const std::vector<float>& reference, int64_t ref_from,
                int64_t count, int64_t lag_min, int64_t lag_max) {
  std::vector<double> rec = Loudness(recording), ref = Loudness(reference);
  // A match of -2 lies below any correlation, so the first lag tried replaces it.
  Alignment coarse{lag_min, -2};
  for (int64_t lag = lag_min / kHop; lag <= lag_max / kHop; ++lag) {
    double c = Correlation(rec, ref, ref_from / kHop, count / kHop, lag);
    if (c > coarse.match) coarse = {lag * kHop, c};
  }
  // Loudness is coarse: a near-repeat of the music can win it by a few
  // milliseconds, so the frame search looks 25 ms either side.
  Alignment fine{coarse.lag, -2};
  for (int64_t lag = coarse.lag - 25 * kHop; lag <= coarse.lag + 25 * kHop; ++lag) {
    double c = Correlation(recording, reference, ref_from, count, lag);
    if (c > fine.match) fine = {lag, c};
  }
  return fine;
}

}  // namespace belvo::sound
