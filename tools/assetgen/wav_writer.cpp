#include "assetgen/wav_writer.h"

#include "assetgen/byte_writer.h"

namespace assetgen {

std::vector<std::uint8_t> encode_wav_mono16(const std::vector<std::int16_t>& samples, std::uint32_t sample_rate) {
  constexpr std::uint16_t kPcm = 1;
  constexpr std::uint16_t kChannels = 1;
  constexpr std::uint16_t kBitsPerSample = 16;
  constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
  constexpr std::uint32_t kFmtSize = 16;
  const auto data_size = static_cast<std::uint32_t>(samples.size() * kBlockAlign);

  ByteWriter out;
  auto tag = [&out](const char(&name)[5]) {
    for (int i = 0; i < 4; ++i) {
      out.u8(static_cast<std::uint8_t>(name[i]));
    }
  };
  tag("RIFF");
  out.u32(4 + (8 + kFmtSize) + (8 + data_size));  // everything after this field
  tag("WAVE");
  tag("fmt ");
  out.u32(kFmtSize);
  out.u16(kPcm);
  out.u16(kChannels);
  out.u32(sample_rate);
  out.u32(sample_rate * kBlockAlign);
  out.u16(kBlockAlign);
  out.u16(kBitsPerSample);
  tag("data");
  out.u32(data_size);
  for (std::int16_t s : samples) {
    out.u16(static_cast<std::uint16_t>(s));
  }
  return out.bytes();
}

}  // namespace assetgen
