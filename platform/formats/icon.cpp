/*
 * Parses the two kinds of icon directory, builds .ico files and turns one stored image into ARGB
 * pixels. Both directory readers share the header check and the first 12 bytes of an entry, then
 * part ways: a file entry ends in an offset that is resolved to bytes, a group entry in an id the
 * caller must look up. Decoding is a separate step that takes the image bytes alone and goes by
 * the DIB header inside them for size and depth, not by the directory entry. Failures return an
 * empty optional and put a reason in `problem` when the caller passed one.
 */
#include "formats/icon.h"

#include <algorithm>
#include <iterator>

#include "formats/byte_writer.h"
#include "formats/dib.h"

namespace belvo::formats {
namespace {

constexpr size_t kDirectoryHeader = 6;
// Checked before sizes are multiplied, so the pixels take at most 1024 * 1024 * 4 bytes, 4 MiB,
// whatever the DIB header claims.
constexpr int kLargestSide = 1024;

// T is spelled out at the call because nothing in the arguments reveals it. `problem` may be null.
template <typename T>
std::optional<T> Refuse(std::string* problem, std::string why) {
  if (problem != nullptr) *problem = std::move(why);
  return std::nullopt;
}

// The header; the number of images, or nothing.
std::optional<uint16_t> ReadDirectoryHeader(ByteReader& in, std::string* problem) {
  // One length check covers the three 2-byte reads below.
  if (!in.Has(kDirectoryHeader)) return Refuse<uint16_t>(problem, "file ends inside the 6-byte icon directory header");
  uint16_t reserved = in.U16Le();
  uint16_t type = in.U16Le();
  uint16_t count = in.U16Le();
  if (reserved != 0)
    return Refuse<uint16_t>(problem, "icon directory's reserved word is " + std::to_string(reserved) + ", not 0");
  if (type == 2) return Refuse<uint16_t>(problem, "is a cursor (type 2), not an icon");
  if (type != 1) return Refuse<uint16_t>(problem, "icon directory's type is " + std::to_string(type) + ", not 1");
  if (count == 0) return Refuse<uint16_t>(problem, "icon directory lists no images");
  return count;
}

// The 12 bytes a file entry and a group entry have in common; the caller reads the rest, a 4-byte
// offset or a 2-byte id. It must have checked that the whole entry is there, since nothing is
// checked here.
IconEntry ReadEntryStart(ByteReader& in) {
  IconEntry entry;
  uint8_t width = in.U8();
  uint8_t height = in.U8();
  entry.width = width == 0 ? 256 : width;
  entry.height = height == 0 ? 256 : height;
  entry.colour_count = in.U8();
  in.Skip(1);  // reserved
  entry.planes = in.U16Le();
  entry.bits_per_pixel = in.U16Le();
  entry.bytes = in.U32Le();
  return entry;
}

// An image stored as a whole PNG file rather than as a DIB.
bool IsPngSignature(ByteSpan bytes) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The size goes first: std::equal reads eight bytes of `bytes` without checking that they exist.
  return bytes.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

// The next part of an image, or nothing when the image ends inside it.
std::optional<ByteSpan> TakePart(ByteReader& in, uint64_t count, const char* part, std::string* problem) {
  // A failed check consumes nothing, so the offset and remainder in the message describe where the
  // part should have begun.
  if (!in.Has(count))
    return Refuse<ByteSpan>(problem, std::string("ends inside its ") + part + ": it needs " + std::to_string(count) +
                                         " bytes from byte " + std::to_string(in.Offset()) + ", " +
                                         std::to_string(in.Remaining()) + " remain");
  return in.Take(count);
}

}  // namespace

std::optional<std::vector<IconEntry>> ReadIconFile(ByteSpan file, std::string* problem) {
  using Entries = std::vector<IconEntry>;
  ByteReader in(file);
  std::optional<uint16_t> count = ReadDirectoryHeader(in, problem);
  if (!count) return std::nullopt;
  Entries entries;
  // The first byte an image may occupy: with two images, 6 + 2 * 16 = 38.
  const size_t directory_end = kDirectoryHeader + size_t{16} * *count;
  for (uint16_t i = 0; i < *count; ++i) {
    const std::string image = "image " + std::to_string(i + 1);
    if (!in.Has(16)) return Refuse<Entries>(problem, "file ends inside the icon directory entry of " + image);
    IconEntry entry = ReadEntryStart(in);
    uint32_t offset = in.U32Le();
    if (offset < directory_end)
      return Refuse<Entries>(problem, image + " starts at byte " + std::to_string(offset) + ", inside the directory");
    // Added in 64 bits: offset 0xFFFFFFFF with 2 bytes would wrap to 1 in 32 bits and pass.
    if (uint64_t{offset} + entry.bytes > file.size())
      return Refuse<Entries>(problem, "file ends inside " + image + ": it is " + std::to_string(entry.bytes) +
                                          " bytes at byte " + std::to_string(offset) + ", the file has " +
                                          std::to_string(file.size()));
    // A view, not a copy: the entry is usable as long as the buffer behind `file` lives.
    entry.image = file.subspan(offset, entry.bytes);
    entries.push_back(entry);
  }
  return entries;
}

// `image` stays empty, because the pixels are in separate resource items that `id` names. Bytes
// after the last entry are ignored.
std::optional<std::vector<IconEntry>> ReadIconGroup(ByteSpan group, std::string* problem) {
  using Entries = std::vector<IconEntry>;
  ByteReader in(group);
  std::optional<uint16_t> count = ReadDirectoryHeader(in, problem);
  if (!count) return std::nullopt;
  Entries entries;
  for (uint16_t i = 0; i < *count; ++i) {
    if (!in.Has(14))
      return Refuse<Entries>(problem, "group directory ends inside the entry of image " + std::to_string(i + 1));
    IconEntry entry = ReadEntryStart(in);
    entry.id = in.U16Le();
    entries.push_back(entry);
  }
  return entries;
}

// `sizes` runs parallel to `images` and needs a pair for each one. The image data is appended as
// given, so the caller supplies complete DIBs.
std::vector<uint8_t> WriteIconFile(const std::vector<std::vector<uint8_t>>& images,
                                   const std::vector<std::pair<int, int>>& sizes) {
  ByteWriter out;
  out.U16Le(0);  // reserved
  out.U16Le(1);  // an icon, not a cursor
  out.U16Le(static_cast<uint16_t>(images.size()));
  // Images follow the directory back to back, in entry order. Two images of 1000 and 500 bytes get
  // offsets 38 and 1038; the append loop at the end must keep that order.
  uint32_t offset = static_cast<uint32_t>(kDirectoryHeader + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    out.U8(static_cast<uint8_t>(sizes[i].first & 0xFF));  // 256 is stored as 0
    out.U8(static_cast<uint8_t>(sizes[i].second & 0xFF));
    out.U8(0);  // no palette
    out.U8(0);
    out.U16Le(1);   // planes
    out.U16Le(32);  // bits per pixel
    out.U32Le(static_cast<uint32_t>(images[i].size()));
    out.U32Le(offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const std::vector<uint8_t>& image : images) out.Append(image);
  return out.Take();
}

// Works in three stages: reject what the header rules out, cut the data into colour table, colour
// rows and mask, then fill the pixels. The parts are cut before any pixel is read, so the row
// readers below stay within bytes known to exist.
std::optional<ArgbImage> DecodeIconImage(ByteSpan data, std::string* problem) {
  if (IsPngSignature(data)) return Refuse<ArgbImage>(problem, "is PNG-compressed; only DIB images are decoded");
  std::string why;
  std::optional<DibHeader> header = ReadDibHeader(data, &why);
  if (!header) return Refuse<ArgbImage>(problem, why);
  if (header->compression != kBiRgb)
    return Refuse<ArgbImage>(problem, "is compressed (biCompression " + std::to_string(header->compression) +
                                          "); only uncompressed (BI_RGB) images are decoded");
  const int bits = header->bits_per_pixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return Refuse<ArgbImage>(problem,
                             "has " + std::to_string(bits) + " bits a pixel; only 1, 4, 8, 24 and 32 are decoded");
  if (header->width <= 0 || header->width > kLargestSide)
    return Refuse<ArgbImage>(problem, "is " + std::to_string(header->width) + " pixels wide; an icon image is 1 to " +
                                          std::to_string(kLargestSide));
  // The header counts the colour rows and the mask rows together.
  if (header->height <= 0 || header->height % 2 != 0)
    return Refuse<ArgbImage>(problem, "has a height of " + std::to_string(header->height) +
                                          " rows, not a positive even number of colour and mask rows");
  // Halved first: a header height of 64 is a 32-row image.
  if (header->height / 2 > kLargestSide)
    return Refuse<ArgbImage>(problem, "is " + std::to_string(header->height / 2) +
                                          " pixels high; an icon image is 1 to " + std::to_string(kLargestSide));
  const int width = header->width;
  const int height = header->height / 2;

  const uint64_t palette_count = bits <= 8 ? header->colour_table_entries : 0;
  // At 24 and 32 bits the count is 0 and the limit 1, so the message's `1u << bits` is not
  // evaluated with a shift of 32.
  if (palette_count > (uint64_t{1} << (bits <= 8 ? bits : 0)))
    return Refuse<ArgbImage>(problem, "has a colour table of " + std::to_string(palette_count) + " entries; " +
                                          std::to_string(bits) + " bits a pixel index at most " +
                                          std::to_string(1u << bits));
  // Strides rather than width times depth, since stored DIB rows are padded to 4 bytes: a 48-pixel
  // mask row has 6 bytes of bits and takes 8.
  const uint64_t colour_row_bytes = DibRowStride(width, bits);
  const uint64_t mask_row_bytes = DibRowStride(width, 1);
  ByteReader in(data, header->colour_table_offset);
  std::optional<ByteSpan> palette_bytes = TakePart(in, palette_count * 4, "colour table", problem);
  // Each part starts where the one before it ended. After a failure the later parts are not tried,
  // so `problem` keeps the first reason and the single test of `mask_rows` covers all three.
  std::optional<ByteSpan> colour_rows =
      palette_bytes ? TakePart(in, colour_row_bytes * height, "colour rows", problem) : std::nullopt;
  std::optional<ByteSpan> mask_rows =
      colour_rows ? TakePart(in, mask_row_bytes * height, "AND mask", problem) : std::nullopt;
  if (!mask_rows) return std::nullopt;

  std::vector<uint32_t> palette;
  for (ByteReader entries(*palette_bytes); !entries.AtEnd();) {
    uint32_t blue = entries.U8();
    uint32_t green = entries.U8();
    uint32_t red = entries.U8();
    entries.Skip(1);  // reserved
    // The alpha byte stays 0 here; the mask pass sets it.
    palette.push_back(red << 16 | green << 8 | blue);
  }

  ArgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  bool any_alpha = false;
  for (int y = 0; y < height; ++y) {
    // Row y = 0 of a 32-row picture is the last one stored, number 31.
    ByteReader row(*colour_rows, colour_row_bytes * (height - 1 - y));  // bottom-up
    uint8_t packed = 0;  // paletted rows: the stored byte that holds pixel x
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      if (bits == 32 || bits == 24) {
        uint32_t blue = row.U8();
        uint32_t green = row.U8();
        uint32_t red = row.U8();
        uint32_t alpha = bits == 32 ? row.U8() : 0;
        // One nonzero alpha anywhere decides for the whole picture, so the choice has to wait for
        // the last row.
        any_alpha = any_alpha || alpha != 0;
        pixel = alpha << 24 | red << 16 | green << 8 | blue;
      } else {
        // Pixels are packed from the high bits down. At 4 bits, x = 2 gives bit 0 and a shift of
        // 4, the high half of the byte; x = 3 gives bit 12 % 8 = 4 and a shift of 0, the low half.
        // `bit` returns to 0 where a new byte begins.
        const unsigned bit = static_cast<unsigned>(x) * bits % 8;
        if (bit == 0) packed = row.U8();
        const unsigned index = (packed >> (8 - bits - bit)) & ((1u << bits) - 1);
        // The table may be shorter than the depth allows, so an index that fits the bits can still
        // have no colour.
        if (index >= palette.size())
          return Refuse<ArgbImage>(problem, "has colour " + std::to_string(index) + " at pixel (" + std::to_string(x) +
                                                ", " + std::to_string(y) + "), past its colour table of " +
                                                std::to_string(palette.size()));
        pixel = palette[index];
      }
      image.pixels[static_cast<size_t>(y) * width + x] = pixel;
    }
  }
  // The mask has to be present even here, though its bits go unused.
  if (any_alpha) return image;

  // No alpha of its own: the AND mask's set bits are the transparent pixels.
  for (int y = 0; y < height; ++y) {
    ByteReader row(*mask_rows, mask_row_bytes * (height - 1 - y));
    uint8_t packed = 0;
    for (int x = 0; x < width; ++x) {
      if (x % 8 == 0) packed = row.U8();
      // The leftmost pixel is in the top bit: x = 9 reads bit 6 of the second byte.
      bool transparent = (packed >> (7 - x % 8)) & 1;
      uint32_t& pixel = image.pixels[static_cast<size_t>(y) * width + x];
      // Transparent pixels lose their colour too; the others become fully opaque, replacing the
      // zero alpha left by the first pass.
      pixel = transparent ? 0 : (pixel | 0xFF000000u);
    }
  }
  return image;
}

}  // namespace belvo::formats
