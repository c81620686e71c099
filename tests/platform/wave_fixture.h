// Small RIFF WAVE files for the sound tests, built in memory.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <string_view>
#include <vector>

#include "formats/byte_writer.h"
#include "formats/wave.h"

namespace wave_fixture {

using belvo::formats::ByteWriter;

// The 16 bytes of a "fmt " chunk; block_align < 0 means the right one.
inline std::vector<uint8_t> FmtBody(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                                    int block_align = -1) {
  uint32_t align = block_align >= 0 ? static_cast<uint32_t>(block_align) : channels * bits / 8u;
  ByteWriter body;
  body.U16Le(format);
  body.U16Le(channels);
  body.U32Le(rate);
  body.U32Le(rate * align);
  body.U16Le(static_cast<uint16_t>(align));
  body.U16Le(bits);
  return body.Take();
}

// A chunk with its header, padded to an even length.
inline std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body) {
  ByteWriter out;
  out.Text(std::string_view(id, 4));
  out.U32Le(static_cast<uint32_t>(body.size()));
  out.Append(body);
  out.Align(2);
  return out.Take();
}

// "RIFF", the size of what follows, "WAVE", the chunks.
inline std::vector<uint8_t> Riff(std::initializer_list<std::vector<uint8_t>> chunks) {
  ByteWriter rest;
  rest.Text("WAVE");
  for (const auto& chunk : chunks) rest.Append(chunk);
  ByteWriter out;
  out.Text("RIFF");
  out.U32Le(static_cast<uint32_t>(rest.Size()));
  out.Append(rest.Bytes());
  return out.Take();
}

inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  ByteWriter out;
  for (int16_t s : samples) out.U16Le(static_cast<uint16_t>(s));
  return out.Take();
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
  return belvo::formats::WriteWave16(1, 16000, KissBurst(samples, 16000));
}

inline constexpr int kSmackSamples = 10281;  // 642.6 ms at 16 kHz

}  // namespace wave_fixture
