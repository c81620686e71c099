/*
 * Passes mono samples to the shared WAVE writer with a channel count of 1.
 */
#include "assetgen/wav_writer.h"

#include "formats/wave.h"

namespace assetgen {

std::vector<std::uint8_t> EncodeWavMono16(const std::vector<std::int16_t>& samples, std::uint32_t sample_rate) {
  return belvo::formats::WriteWave16(1, sample_rate, samples);
}

}  // namespace assetgen
