/*
 * Checks a bitmap file's header against the DIB that follows it and returns a copy of that DIB.
 * Any failed step returns its message instead of data.
 */
#include "rcembed/src/bitmap_file.h"

#include <string>

#include "rcembed/src/dib.h"

namespace rcembed {

Parsed<std::vector<std::uint8_t>> strip_bitmap_file_header(ByteSpan file) {
  using Result = Parsed<std::vector<std::uint8_t>>;
  ByteReader in(file);
  if (!in.has(kBitmapFileHeaderSize)) return Result::fail("file ends inside the 14-byte bitmap file header");
  if (in.u8() != 'B' || in.u8() != 'M') return Result::fail("does not start with \"BM\": not a bitmap file");
  in.skip(4 + 2 + 2);  // file size and reserved words: not used by the resource
  std::uint32_t pixel_offset = in.u32le();

  ByteSpan dib = file.subspan(kBitmapFileHeaderSize);
  auto info = parse_dib_header(dib);
  if (!info) return Result::fail(info.error);
  // Offsets in the DIB count from its own start, so the 14 header bytes are added: with a 40-byte
  // info header and 256 colours, 14 + 40 + 1024 = 1078.
  std::uint64_t expected = kBitmapFileHeaderSize + info.value->pixel_offset;
  if (pixel_offset != expected) {
    return Result::fail("file header puts the pixels at byte " + std::to_string(pixel_offset) +
                        ", but the info header and colour table end at byte " + std::to_string(expected));
  }
  return Result::ok(std::vector<std::uint8_t>(dib.begin(), dib.end()));
}

}  // namespace rcembed
