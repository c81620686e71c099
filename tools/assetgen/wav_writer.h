// RIFF WAVE encoding: 16-bit PCM, one channel, one "fmt " and one "data" chunk.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

std::vector<std::uint8_t> EncodeWavMono16(const std::vector<std::int16_t>& samples, std::uint32_t sample_rate);

}  // namespace assetgen
