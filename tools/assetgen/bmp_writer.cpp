#include "assetgen/bmp_writer.h"

namespace assetgen {

namespace {

void write_file_header(ByteWriter& out, std::uint32_t file_size, std::uint32_t pixel_offset) {
  out.u8('B');
  out.u8('M');
  out.u32(file_size);
  out.u16(0);
  out.u16(0);
  out.u32(pixel_offset);
}

}  // namespace

void write_info_header(ByteWriter& out, const InfoHeader& header) {
  out.u32(kInfoHeaderSize);
  out.i32(header.width);
  out.i32(header.height);
  out.u16(1);  // planes
  out.u16(header.bit_count);
  out.u32(0);  // BI_RGB
  out.u32(header.image_size);
  out.i32(header.pels_per_meter);
  out.i32(header.pels_per_meter);
  out.u32(header.colors_used);
  out.u32(0);  // all colours important
}

void write_bgra_rows_bottom_up(ByteWriter& out, const Image& image) {
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const Pixel& p = image.at(x, y);
      out.u8(p.b);
      out.u8(p.g);
      out.u8(p.r);
      out.u8(p.a);
    }
  }
}

std::vector<std::uint8_t> encode_bmp32(const Image& image) {
  const std::uint32_t pixel_bytes = 4u * static_cast<std::uint32_t>(image.width * image.height);
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
  ByteWriter out;
  write_file_header(out, offset + pixel_bytes, offset);
  write_info_header(out, {image.width, image.height, 32, pixel_bytes, kPelsPerMeter72Dpi, 0});
  write_bgra_rows_bottom_up(out, image);
  return out.bytes();
}

std::vector<std::uint8_t> encode_bmp8_grey(const GreyImage& image) {
  constexpr std::uint32_t kPaletteEntries = 256;
  const int stride = (image.width + 3) / 4 * 4;
  const std::uint32_t pixel_bytes = static_cast<std::uint32_t>(stride * image.height);
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize + 4 * kPaletteEntries;
  ByteWriter out;
  write_file_header(out, offset + pixel_bytes, offset);
  write_info_header(out, {image.width, image.height, 8, pixel_bytes, kPelsPerMeter72Dpi, kPaletteEntries});
  for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    out.u8(level);
    out.u8(level);
    out.u8(level);
    out.u8(0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < stride; ++x) {
      out.u8(x < image.width ? image.at(x, y) : 0);
    }
  }
  return out.bytes();
}

}  // namespace assetgen
