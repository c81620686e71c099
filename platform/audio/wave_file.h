// The WAVE files the mixer plays, read by formats/wave.h.
//
// Accepted: format 1 (PCM), 1 or 2 channels, 8 (unsigned) or 16 (signed,
// little-endian) bits, a rate from 1000 to 192000 Hz and a block align of
// channels * bits / 8. Everything else is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace belvo::audio {

struct WaveFile {
  int channels = 0;
  int bits = 0;
  int rate = 0;
  // The samples, frame after frame; they stay in the caller's bytes.
  std::span<const uint8_t> data;
  // Whole frames only: a partial frame at the end of the data is not played.
  size_t frames() const { return data.size() / (static_cast<size_t>(channels) * bits / 8); }
};

// `problem`, when given, says why the bytes were refused.
std::optional<WaveFile> ParseWaveFile(std::span<const uint8_t> bytes, std::string* problem = nullptr);

}  // namespace belvo::audio
