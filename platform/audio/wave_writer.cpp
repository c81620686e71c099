#include "audio/wave_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/voice.h"

namespace belvo::audio {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

}  // namespace

bool WriteWaveFile(const std::string& path, std::span<const int16_t> samples, std::string& error) {
  constexpr uint16_t kBits = 16;
  constexpr uint16_t kBlockAlign = kMixChannels * kBits / 8;
  if (samples.size() % kMixChannels != 0) {
    error = "not whole stereo frames";
    return false;
  }
  // The RIFF size is 32 bits: a little over 6 hours of this format.
  if (samples.size() * sizeof(int16_t) > 0xFFFFFFFFu - 36) {
    error = "too long for a WAVE file";
    return false;
  }
  const auto data_bytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));

  std::vector<uint8_t> file;
  file.reserve(44 + data_bytes);
  PutId(file, "RIFF");
  Put32(file, 36 + data_bytes);
  PutId(file, "WAVE");
  PutId(file, "fmt ");
  Put32(file, 16);
  Put16(file, 1);  // PCM
  Put16(file, kMixChannels);
  Put32(file, kMixRate);
  Put32(file, kMixRate * kBlockAlign);
  Put16(file, kBlockAlign);
  Put16(file, kBits);
  PutId(file, "data");
  Put32(file, data_bytes);
  for (int16_t sample : samples) Put16(file, static_cast<uint16_t>(sample));

  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0) written = false;
  if (!written) error = "cannot write all of it";
  return written;
}

}  // namespace belvo::audio
