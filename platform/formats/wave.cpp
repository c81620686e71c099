/*
 * Reads WAVE bytes into their format fields and a view of their samples, and builds such files
 * from samples. ReadWave checks the RIFF header first, then walks the chunks with a second reader
 * bounded by the RIFF size, leaving through Refuse at the first fault. WriteWave16 turns its
 * samples into little-endian bytes and hands them to WriteWave, which lays out the whole file.
 */
#include "formats/wave.h"

#include "formats/byte_reader.h"
#include "formats/byte_writer.h"

namespace belvo::formats {
namespace {

constexpr size_t kChunkHeader = 8;

std::optional<Wave> Refuse(std::string* problem, const char* why) {
  if (problem != nullptr) *problem = why;
  return std::nullopt;
}

}  // namespace

// The returned `data` points into `bytes`, so the caller must keep those bytes alive for as long
// as it uses the Wave.
std::optional<Wave> ReadWave(std::span<const uint8_t> bytes, std::string* problem) {
  ByteReader in(bytes);
  if (!in.Has(12)) return Refuse(problem, "shorter than a RIFF header");
  if (!IsTag(in.Take(4), "RIFF")) return Refuse(problem, "not RIFF WAVE");
  Wave wave;
  wave.riff_size = in.U32Le();
  if (!IsTag(in.Take(4), "WAVE")) return Refuse(problem, "not RIFF WAVE");
  // The size leaves out the 8 bytes of tag and size before it; the 12-byte check above keeps this
  // subtraction from wrapping.
  if (wave.riff_size > bytes.size() - 8) return Refuse(problem, "RIFF size past the end");
  if (wave.riff_size < 4) return Refuse(problem, "RIFF size smaller than its header");
  // Chunks lie within the RIFF size; bytes after it (padding of a resource) are not ours.
  ByteReader chunks(bytes.subspan(0, 8 + static_cast<size_t>(wave.riff_size)), 12);
  // Flags rather than a look at the fields, so an empty data chunk still counts as present.
  bool have_format = false;
  bool have_data = false;
  while (!chunks.AtEnd()) {
    if (!chunks.Has(kChunkHeader)) return Refuse(problem, "chunk header past the RIFF size");
    std::span<const uint8_t> id = chunks.Take(4);
    uint32_t length = chunks.U32Le();
    if (!chunks.Has(length)) return Refuse(problem, "chunk length past the RIFF size");
    std::span<const uint8_t> body = chunks.Take(length);
    if (IsTag(id, "fmt ")) {
      if (have_format) return Refuse(problem, "a second fmt chunk");
      // Sixteen bytes hold the six fields read below; what a longer chunk adds is passed over,
      // since the whole body has been taken.
      if (length < 16) return Refuse(problem, "fmt chunk shorter than 16 bytes");
      ByteReader format(body);
      wave.format.format_tag = format.U16Le();
      wave.format.channels = format.U16Le();
      wave.format.samples_per_second = format.U32Le();
      wave.format.bytes_per_second = format.U32Le();
      wave.format.block_align = format.U16Le();
      wave.format.bits_per_sample = format.U16Le();
      have_format = true;
    } else if (IsTag(id, "data")) {
      if (have_data) return Refuse(problem, "a second data chunk");
      wave.data = body;
      have_data = true;
    }
    if (length % 2 == 1) chunks.Skip(1);  // the pad byte
  }
  if (!have_format) return Refuse(problem, "no fmt chunk");
  if (!have_data) return Refuse(problem, "no data chunk");
  return wave;
}

std::vector<uint8_t> WriteWave(int channels, uint32_t samples_per_second, int bits_per_sample,
                               std::span<const uint8_t> samples) {
  const auto block_align = static_cast<uint16_t>(channels * bits_per_sample / 8);
  const auto data_size = static_cast<uint32_t>(samples.size());
  ByteWriter out;
  out.Text("RIFF");
  // Five data bytes give 4 + 24 + 8 + 5 + 1 = 42: the pad byte counts here but not in the data
  // chunk's own length.
  out.U32Le(4 + (8 + 16) + (8 + data_size + data_size % 2));  // everything after this field
  out.Text("WAVE");
  out.Text("fmt ");
  out.U32Le(16);
  out.U16Le(kWaveFormatPcm);
  out.U16Le(static_cast<uint16_t>(channels));
  out.U32Le(samples_per_second);
  out.U32Le(samples_per_second * block_align);
  out.U16Le(block_align);
  out.U16Le(static_cast<uint16_t>(bits_per_sample));
  out.Text("data");
  out.U32Le(data_size);
  out.Append(samples);
  if (data_size % 2 == 1) out.U8(0);
  return out.Take();
}

std::vector<uint8_t> WriteWave16(int channels, uint32_t samples_per_second, std::span<const int16_t> samples) {
  ByteWriter data;
  for (int16_t sample : samples) data.U16Le(static_cast<uint16_t>(sample));
  return WriteWave(channels, samples_per_second, 16, data.Bytes());
}

}  // namespace belvo::formats
