// RIFF WAVE files: "RIFF", its size, "WAVE", then chunks, of which the
// "fmt " and "data" chunks are read.
//
// Read: the chunks within the RIFF size; a chunk of odd length is followed
// by one pad byte (a last chunk may go without it); chunks of other kinds are
// skipped. Refused, with the reason: a RIFF size past the end of the bytes, a
// chunk past the RIFF size, a "fmt " chunk shorter than 16 bytes, a second
// "fmt " or "data" chunk, no "fmt " or no "data" chunk. What the format
// chunk says is kept as stored: whether it can be played is for the player.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace belvo::formats {

inline constexpr uint16_t kWaveFormatPcm = 1;

struct WaveFormat {
  uint16_t format_tag = 0;
  uint16_t channels = 0;
  uint32_t samples_per_second = 0;
  uint32_t bytes_per_second = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
};

struct Wave {
  uint32_t riff_size = 0;  // as the RIFF header says
  WaveFormat format;
  std::span<const uint8_t> data;  // the samples, inside the bytes read
};

std::optional<Wave> ReadWave(std::span<const uint8_t> bytes, std::string* problem = nullptr);

// A PCM file with one "fmt " and one "data" chunk; `samples` are the data
// chunk's bytes as they are to be stored (interleaved frames, little-endian).
std::vector<uint8_t> WriteWave(int channels, uint32_t samples_per_second, int bits_per_sample,
                               std::span<const uint8_t> samples);
// The same for 16-bit samples.
std::vector<uint8_t> WriteWave16(int channels, uint32_t samples_per_second, std::span<const int16_t> samples);

}  // namespace belvo::formats
