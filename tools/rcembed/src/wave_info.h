// What a RIFF/WAVE file holds: its size field, format chunk and data chunks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rcembed/src/byte_reader.h"
#include "rcembed/src/parsed.h"

namespace rcembed {

inline constexpr std::uint16_t kWaveFormatPcm = 1;

struct WaveFormat {
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samples_per_second = 0;
  std::uint32_t bytes_per_second = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
};

struct WaveInfo {
  std::uint32_t riff_size = 0;  // as the RIFF header says
  std::size_t file_size = 0;
  std::optional<WaveFormat> format;
  std::vector<std::uint32_t> data_chunk_sizes;
};

// Walks the chunks after the RIFF header (padded to even lengths) up to the
// end of the file, checking each length against the bytes that remain.
Parsed<WaveInfo> parse_wave(ByteSpan file);

}  // namespace rcembed
