/*
 * Checks the sample count, has the whole file built in memory, and only then opens the path, so a
 * mix refused for its size leaves a file already there untouched.
 */
#include "audio/wave_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/voice.h"
#include "formats/wave.h"

namespace belvo::audio {

bool WriteWaveFile(const std::string& path, std::span<const int16_t> samples, std::string& error) {
  if (samples.size() % kMixChannels != 0) {
    error = "not whole stereo frames";
    return false;
  }
  // The RIFF size is 32 bits: a little over 6 hours of this format.
  if (samples.size() * sizeof(int16_t) > 0xFFFFFFFFu - 36) {
    error = "too long for a WAVE file";
    return false;
  }
  std::vector<uint8_t> file = formats::WriteWave16(kMixChannels, kMixRate, samples);

  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // Buffered bytes may reach the disk only at the close, so a full disk can show here though
  // fwrite counted every byte.
  if (std::fclose(out) != 0) written = false;
  if (!written) error = "cannot write all of it";
  return written;
}

}  // namespace belvo::audio
