/*
 * Reads and writes bitmap headers field by field in little-endian order, and works out where the
 * colours and pixels lie and how large the pixels are. Reading only derives offsets from the
 * stored fields; limits on the dimensions are applied separately by the geometry check, which
 * builds on the row stride.
 */
#include "formats/dib.h"

namespace belvo::formats {

std::optional<DibHeader> ReadDibHeader(ByteSpan dib, std::string* problem) {
  auto refuse = [problem](std::string why) -> std::optional<DibHeader> {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
  };
  ByteReader in(dib);
  // The size field is read alone first, because it decides how many more bytes must be present.
  if (!in.Has(4)) return refuse("file ends inside the bitmap info header");
  DibHeader header;
  header.header_size = in.U32Le();
  if (header.header_size < kInfoHeaderSize)
    return refuse("bitmap info header is " + std::to_string(header.header_size) +
                  " bytes; only 40-byte and larger headers are supported");
  // The 4 bytes already read are taken off. The size is at least 40 here, so the subtraction
  // cannot wrap and the fixed fields below all lie within the data.
  if (!in.Has(header.header_size - 4))
    return refuse("file ends inside the " + std::to_string(header.header_size) + "-byte bitmap info header");
  header.width = in.I32Le();
  header.height = in.I32Le();
  header.planes = in.U16Le();
  header.bits_per_pixel = in.U16Le();
  header.compression = in.U32Le();
  header.image_size = in.U32Le();
  header.pels_per_meter = in.I32Le();
  in.Skip(4);  // the vertical resolution
  header.colours_used = in.U32Le();

  header.colour_table_offset = header.header_size;
  if (header.header_size == kInfoHeaderSize) {
    // Only the old header leaves the channel masks outside itself.
    if (header.compression == kBiBitfields) header.colour_table_offset += 12;
    if (header.compression == kBiAlphaBitfields) header.colour_table_offset += 16;
  }
  header.colour_table_entries = header.colours_used;
  // An 8-bit image with no stored count gets 256 entries; after a plain 40-byte header its pixels
  // start at 40 + 256 * 4 = 1064.
  if (header.colours_used == 0 && header.bits_per_pixel <= 8)
    header.colour_table_entries = uint64_t{1} << header.bits_per_pixel;
  // Computed in 64 bits, so even the largest stored count cannot wrap. The offset is not compared
  // with the length of the data.
  header.pixel_offset = header.colour_table_offset + header.colour_table_entries * 4;
  return header;
}

void WriteDibHeader(ByteWriter& out, const DibHeader& header) {
  // The size written is fixed, whatever header_size says, so a header read from a longer form
  // comes out in the short one.
  out.U32Le(kInfoHeaderSize);
  out.I32Le(header.width);
  out.I32Le(header.height);
  out.U16Le(1);
  out.U16Le(header.bits_per_pixel);
  out.U32Le(header.compression);
  out.U32Le(header.image_size);
  out.I32Le(header.pels_per_meter);
  out.I32Le(header.pels_per_meter);
  out.U32Le(header.colours_used);
  out.U32Le(0);  // all colours important
}

void WriteBmpFileHeader(ByteWriter& out, uint32_t file_size, uint32_t pixel_offset) {
  out.Text("BM");
  out.U32Le(file_size);
  out.U16Le(0);
  out.U16Le(0);
  out.U32Le(pixel_offset);
}

// Rounds the bits up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, 12 bytes.
uint64_t DibRowStride(uint64_t width, uint32_t bits_per_pixel) { return (width * bits_per_pixel + 31) / 32 * 4; }

std::optional<DibGeometry> CheckDibGeometry(int64_t width, int64_t signed_height, int bits_per_pixel, int max_side,
                                            int64_t max_pixels) {
  if (bits_per_pixel != 1 && bits_per_pixel != 4 && bits_per_pixel != 8 && bits_per_pixel != 16 &&
      bits_per_pixel != 24 && bits_per_pixel != 32)
    return std::nullopt;
  // Both sides are at most 2^32 here, so nothing below can overflow 64 bits.
  if (width <= 0 || signed_height == 0 || width > UINT32_MAX || signed_height < -int64_t{UINT32_MAX} ||
      signed_height > UINT32_MAX)
    return std::nullopt;
  int64_t height = signed_height < 0 ? -signed_height : signed_height;
  // The sides are tested first: once both fit max_side, an int, their product stays below 2^62.
  if (width > max_side || height > max_side || width * height > max_pixels) return std::nullopt;
  uint64_t stride = DibRowStride(static_cast<uint64_t>(width), static_cast<uint32_t>(bits_per_pixel));
  uint64_t bytes = stride * static_cast<uint64_t>(height);
  if (stride > INT32_MAX || bytes > SIZE_MAX) return std::nullopt;
  return DibGeometry{static_cast<int>(width), static_cast<int>(height), signed_height < 0, static_cast<int>(stride),
                     static_cast<size_t>(bytes)};
}

}  // namespace belvo::formats
