/*
 * Turns an uncompressed icon bitmap into top-down ARGB pixels, and lists such images as numbers
 * for a window property. DecodeIconDib checks the header and the total size before it touches a
 * row, then fills in the colours and, where no pixel brought alpha, makes a second pass over the
 * mask. A failed check gives no image rather than a partial one.
 */
#include "display/x11/icon_image.h"

namespace belvo::x11 {
namespace {

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened first, since shifting it by 24 as an int could reach the sign bit.
uint32_t Dword(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

constexpr size_t kHeaderSize = 40;
constexpr int kLargestSide = 1024;

// Rows are padded to whole 32-bit units: 33 pixels of 1 bit take 8 bytes, 3 pixels of 24 bits take
// 12.
size_t RowBytes(int width, int bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

}  // namespace

std::optional<ArgbImage> DecodeIconDib(const uint8_t* data, size_t size) {
  if (data == nullptr || size < kHeaderSize) return std::nullopt;
  uint32_t header_size = Dword(data);
  int width = static_cast<int32_t>(Dword(data + 4));
  int doubled_height = static_cast<int32_t>(Dword(data + 8));
  int bits = Word(data + 14);
  uint32_t compression = Dword(data + 16);
  uint32_t colours_used = Dword(data + 32);
  if (header_size < kHeaderSize || header_size > size || compression != 0) return std::nullopt;
  if (width <= 0 || width > kLargestSide || doubled_height <= 0 || doubled_height % 2 != 0 ||
      doubled_height / 2 > kLargestSide)
    return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  int height = doubled_height / 2;

  // A count of 0 means the full table, such as 16 entries for 4 bits; images of 24 and 32 bits are
  // read without one.
  size_t palette_count = bits <= 8 ? (colours_used != 0 ? colours_used : size_t{1} << bits) : 0;
  if (bits <= 8 && palette_count > (size_t{1} << bits)) return std::nullopt;
  const uint8_t* palette = data + header_size;
  const uint8_t* colour_rows = palette + palette_count * 4;
  size_t colour_row_bytes = RowBytes(width, bits);
  size_t mask_row_bytes = RowBytes(width, 1);
  // The sides and the colour table are bounded by now, so this sum stays small; once it fits in
  // size, all row reads below stay inside the data.
  size_t needed = header_size + palette_count * 4 + (colour_row_bytes + mask_row_bytes) * height;
  if (needed > size) return std::nullopt;
  const uint8_t* mask_rows = colour_rows + colour_row_bytes * height;

  ArgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  bool any_alpha = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = colour_rows + colour_row_bytes * (height - 1 - y);  // bottom-up
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      if (bits == 32 || bits == 24) {
        const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
        uint32_t alpha = bits == 32 ? p[3] : 0;
        any_alpha = any_alpha || alpha != 0;
        pixel = alpha << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
      } else {
        size_t bit = static_cast<size_t>(x) * bits;
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 1 gives bit 4 and shift 0,
        // the low half of the first byte.
        unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // A table may be shorter than the bit depth allows, so an index can point past it into the
        // colour rows; one such index fails the whole image.
        if (index >= palette_count) return std::nullopt;
        const uint8_t* entry = palette + index * 4;
        pixel = uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0];
      }
      image.pixels[static_cast<size_t>(y) * width + x] = pixel;
    }
  }
  if (any_alpha) return image;

  // No alpha of its own: the AND mask's set bits are the transparent pixels.
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = mask_rows + mask_row_bytes * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
      uint32_t& pixel = image.pixels[static_cast<size_t>(y) * width + x];
      pixel = transparent ? 0 : (pixel | 0xFF000000u);
    }
  }
  return image;
}

std::vector<unsigned long> NetWmIcon(const std::vector<ArgbImage>& images) {
  std::vector<unsigned long> cardinals;
  for (const ArgbImage& image : images) {
    cardinals.push_back(static_cast<unsigned long>(image.width));
    cardinals.push_back(static_cast<unsigned long>(image.height));
    // Each pixel widens to an unsigned long, the unit in which Xlib takes 32-bit property data,
    // even where a long has 64 bits.
    cardinals.insert(cardinals.end(), image.pixels.begin(), image.pixels.end());
  }
  return cardinals;
}

}  // namespace belvo::x11
