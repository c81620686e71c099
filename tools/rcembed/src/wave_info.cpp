#include "rcembed/src/wave_info.h"

#include <algorithm>
#include <string>

namespace rcembed {
namespace {

std::string chunk_id(ByteSpan id) {
  std::string text;
  for (std::uint8_t c : id) text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  return text;
}

}  // namespace

Parsed<WaveInfo> parse_wave(ByteSpan file) {
  using Result = Parsed<WaveInfo>;
  ByteReader in(file);
  if (!in.has(12)) return Result::fail("file ends inside the 12-byte RIFF header");
  if (chunk_id(in.take(4)) != "RIFF") return Result::fail("does not start with \"RIFF\": not a WAVE file");
  WaveInfo info;
  info.file_size = file.size();
  info.riff_size = in.u32le();
  if (chunk_id(in.take(4)) != "WAVE") return Result::fail("RIFF form is not \"WAVE\"");

  // The chunks are walked to the end of the file, not of the form: a wrong
  // RIFF size is a difference of its own, not a reason to misread the chunks.
  ByteReader chunks(file, 12);
  while (!chunks.at_end()) {
    std::size_t at = chunks.offset();
    if (!chunks.has(8)) return Result::fail("file ends inside the chunk header at byte " + std::to_string(at));
    std::string id = chunk_id(chunks.take(4));
    std::uint32_t length = chunks.u32le();
    if (!chunks.has(length)) {
      return Result::fail("file ends inside the \"" + id + "\" chunk at byte " + std::to_string(at) +
                          ": its length is " + std::to_string(length) + ", " + std::to_string(chunks.remaining()) +
                          " bytes remain");
    }
    ByteReader body(chunks.take(length));
    if (length % 2 == 1) chunks.skip(1);  // the pad byte; a missing one at the very end is tolerated

    if (id == "fmt ") {
      if (info.format) return Result::fail("has a second \"fmt \" chunk at byte " + std::to_string(at));
      if (length < 16) return Result::fail("\"fmt \" chunk is " + std::to_string(length) + " bytes, fewer than 16");
      WaveFormat format;
      format.format_tag = body.u16le();
      format.channels = body.u16le();
      format.samples_per_second = body.u32le();
      format.bytes_per_second = body.u32le();
      format.block_align = body.u16le();
      format.bits_per_sample = body.u16le();
      info.format = format;
    } else if (id == "data") {
      info.data_chunk_sizes.push_back(length);
    }
  }
  return Result::ok(std::move(info));
}

}  // namespace rcembed
