// Small RIFF WAVE files for the sound tests, built in memory.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace wave_fixture {

inline void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

// The 16 bytes of a "fmt " chunk; block_align < 0 means the right one.
inline std::vector<uint8_t> FmtBody(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                                    int block_align = -1) {
  uint32_t align = block_align >= 0 ? static_cast<uint32_t>(block_align) : channels * bits / 8u;
  std::vector<uint8_t> body;
  PutLe(body, format, 2);
  PutLe(body, channels, 2);
  PutLe(body, rate, 4);
  PutLe(body, rate * align, 4);
  PutLe(body, align, 2);
  PutLe(body, bits, 2);
  return body;
}

// A chunk with its header, padded to an even length.
inline std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out(id, id + 4);
  PutLe(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 == 1) out.push_back(0);
  return out;
}

// "RIFF", the size of what follows, "WAVE", the chunks.
inline std::vector<uint8_t> Riff(std::initializer_list<std::vector<uint8_t>> chunks) {
  std::vector<uint8_t> rest = {'W', 'A', 'V', 'E'};
  for (const auto& chunk : chunks) rest.insert(rest.end(), chunk.begin(), chunk.end());
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  PutLe(out, static_cast<uint32_t>(rest.size()), 4);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) PutLe(out, static_cast<uint16_t>(s), 2);
  return out;
}

// Something like a kiss: a tone gliding down from 1800 to 900 Hz, a 5 ms
// attack and a decay to a third in 300 ms, peaking at half of full scale.
inline std::vector<int16_t> KissBurst(int samples, int rate) {
  std::vector<int16_t> out(static_cast<size_t>(samples));
  double phase = 0;
  for (int i = 0; i < samples; ++i) {
    double t = static_cast<double>(i) / rate;
    double hz = 1800.0 - 900.0 * i / samples;
    double envelope = std::min(1.0, t / 0.005) * std::exp(-t / 0.27);
    out[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(16384.0 * envelope * std::sin(phase)));
    phase += 2 * std::numbers::pi * hz / rate;
  }
  return out;
}

// A 16 kHz mono 16-bit file of `samples` samples of KissBurst.
inline std::vector<uint8_t> KissWave(int samples) {
  return Riff({Chunk("fmt ", FmtBody(1, 1, 16000, 16)), Chunk("data", Pcm16(KissBurst(samples, 16000)))});
}

inline constexpr int kSmackSamples = 10281;  // 642.6 ms at 16 kHz

}  // namespace wave_fixture
