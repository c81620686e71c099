/*
 * Narrows what the general WAVE reader accepts to what WaveVoice can decode: the reader parses the
 * bytes, then the format fields are checked in turn, and the first mismatch is the reason
 * reported.
 */
#include "audio/wave_file.h"

#include "formats/wave.h"

namespace belvo::audio {
namespace {

std::optional<WaveFile> Refuse(std::string* problem, const char* why) {
  if (problem != nullptr) *problem = why;
  return std::nullopt;
}

}  // namespace

std::optional<WaveFile> ParseWaveFile(std::span<const uint8_t> bytes, std::string* problem) {
  std::optional<formats::Wave> read = formats::ReadWave(bytes, problem);
  if (!read) return std::nullopt;
  const formats::WaveFormat& format = read->format;
  if (format.format_tag != formats::kWaveFormatPcm) return Refuse(problem, "not PCM");
  if (format.channels != 1 && format.channels != 2) return Refuse(problem, "not 1 or 2 channels");
  if (format.bits_per_sample != 8 && format.bits_per_sample != 16) return Refuse(problem, "not 8 or 16 bits");
  if (format.samples_per_second < 1000 || format.samples_per_second > 192000)
    return Refuse(problem, "sample rate out of range");
  // 16-bit stereo must give 2 * 16 / 8 = 4 bytes a frame. WaveFile::frames() and WaveVoice step
  // through the data by that packed size, so padded frames would be read out of step.
  if (format.block_align != format.channels * format.bits_per_sample / 8)
    return Refuse(problem, "block align does not match");
  WaveFile wave;
  wave.channels = format.channels;
  wave.bits = format.bits_per_sample;
  wave.rate = static_cast<int>(format.samples_per_second);
  wave.data = read->data;
  return wave;
}

}  // namespace belvo::audio
