#include "audio/wave_file.h"

#include <cstring>

namespace belvo::audio {
namespace {

constexpr size_t kChunkHeader = 8;
constexpr uint16_t kFormatPcm = 1;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

std::optional<WaveFile> Refuse(std::string* problem, const char* why) {
  if (problem != nullptr) *problem = why;
  return std::nullopt;
}

// Fills `wave` from a "fmt " chunk's body; nullptr when it is acceptable.
const char* ReadFormat(std::span<const uint8_t> body, WaveFile& wave) {
  if (body.size() < 16) return "fmt chunk shorter than 16 bytes";
  const uint8_t* p = body.data();
  uint16_t format = Read16(p);
  uint16_t channels = Read16(p + 2);
  uint32_t rate = Read32(p + 4);
  uint16_t block_align = Read16(p + 12);
  uint16_t bits = Read16(p + 14);
  if (format != kFormatPcm) return "not PCM";
  if (channels != 1 && channels != 2) return "not 1 or 2 channels";
  if (bits != 8 && bits != 16) return "not 8 or 16 bits";
  if (rate < 1000 || rate > 192000) return "sample rate out of range";
  if (block_align != channels * bits / 8) return "block align does not match";
  wave.channels = channels;
  wave.bits = bits;
  wave.rate = static_cast<int>(rate);
  return nullptr;
}

}  // namespace

std::optional<WaveFile> ParseWaveFile(std::span<const uint8_t> bytes, std::string* problem) {
  if (bytes.size() < 12) return Refuse(problem, "shorter than a RIFF header");
  if (!IsId(bytes.data(), "RIFF") || !IsId(bytes.data() + 8, "WAVE")) return Refuse(problem, "not RIFF WAVE");
  uint32_t riff_size = Read32(bytes.data() + 4);
  if (riff_size > bytes.size() - 8) return Refuse(problem, "RIFF size past the end");
  if (riff_size < 4) return Refuse(problem, "RIFF size smaller than its header");
  // Chunks lie within the RIFF size; bytes after it (padding of a resource) are not ours.
  const std::span<const uint8_t> riff = bytes.subspan(0, 8 + static_cast<size_t>(riff_size));

  WaveFile wave;
  bool have_format = false;
  bool have_data = false;
  size_t at = 12;
  while (at < riff.size()) {
    if (riff.size() - at < kChunkHeader) return Refuse(problem, "chunk header past the RIFF size");
    const uint8_t* header = riff.data() + at;
    uint32_t length = Read32(header + 4);
    at += kChunkHeader;
    if (length > riff.size() - at) return Refuse(problem, "chunk length past the RIFF size");
    std::span<const uint8_t> body = riff.subspan(at, length);
    if (IsId(header, "fmt ")) {
      if (have_format) return Refuse(problem, "a second fmt chunk");
      if (const char* why = ReadFormat(body, wave)) return Refuse(problem, why);
      have_format = true;
    } else if (IsId(header, "data")) {
      if (have_data) return Refuse(problem, "a second data chunk");
      wave.data = body;
      have_data = true;
    }
    at += length;
    // The pad byte after an odd length; a last chunk may go without it.
    if (length % 2 == 1 && at < riff.size()) ++at;
  }
  if (!have_format) return Refuse(problem, "no fmt chunk");
  if (!have_data) return Refuse(problem, "no data chunk");
  return wave;
}

}  // namespace belvo::audio
