// Device-independent bitmaps: the info header that a bitmap resource, a
// .bmp file after its file header, and each image of an icon start with;
// and the checked size of the pixels such a header describes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/byte_reader.h"
#include "formats/byte_writer.h"

namespace belvo::formats {

inline constexpr uint32_t kBiRgb = 0;
inline constexpr uint32_t kBiBitfields = 3;
inline constexpr uint32_t kBiAlphaBitfields = 6;
inline constexpr uint32_t kInfoHeaderSize = 40;
inline constexpr uint32_t kBmpFileHeaderSize = 14;

struct DibHeader {
  uint32_t header_size = kInfoHeaderSize;
  int32_t width = 0;
  int32_t height = 0;  // negative when the rows are stored top-down
  uint16_t planes = 1;
  uint16_t bits_per_pixel = 0;
  uint32_t compression = kBiRgb;
  uint32_t image_size = 0;
  int32_t pels_per_meter = 0;
  uint32_t colours_used = 0;          // biClrUsed as stored
  uint64_t colour_table_entries = 0;  // what biClrUsed means: 0 is 2^bpp up to 8 bpp
  uint64_t colour_table_offset = 0;   // after the header and any bitfield masks
  uint64_t pixel_offset = 0;          // after the colour table
};

// Needs a header of at least 40 bytes (BITMAPINFOHEADER or a later one) that
// lies within the bytes; the fields are read as stored, not judged.
std::optional<DibHeader> ReadDibHeader(ByteSpan dib, std::string* problem = nullptr);

// The 40-byte header, one plane; the offsets are not stored.
void WriteDibHeader(ByteWriter& out, const DibHeader& header);
// A .bmp file's 14-byte header, for a file of `file_size` bytes.
void WriteBmpFileHeader(ByteWriter& out, uint32_t file_size, uint32_t pixel_offset);

// Bytes per row of pixels: rows are padded to a multiple of 4 bytes.
uint64_t DibRowStride(uint64_t width, uint32_t bits_per_pixel);

// The shape of a bitmap to be made, every figure checked before use.
struct DibGeometry {
  int width = 0;
  int height = 0;  // positive
  bool top_down = false;
  int stride = 0;
  size_t pixel_bytes = 0;
};

// Nothing when a side is 0 or negative (a negative height only turns the
// rows), when a side is longer than `max_side` or the picture holds more than
// `max_pixels`, or for an unknown depth; INT_MIN and byte counts beyond 32 or
// 64 bits are among the refused, not computed.
std::optional<DibGeometry> CheckDibGeometry(int64_t width, int64_t signed_height, int bits_per_pixel, int max_side,
                                            int64_t max_pixels);

}  // namespace belvo::formats
