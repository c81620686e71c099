/*
 * Turns a parsed icon into separate image blobs and a little-endian group directory, whose entries
 * name each image by a 16-bit id instead of a file offset.
 */
#include "rcembed/src/icon_split.h"

namespace rcembed {
namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put_u16(out, static_cast<std::uint16_t>(value));
  put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

// Finds the smallest bit count whose range covers the colours: 16 gives 4, 17 gives 5. A count of
// 0 gives 0, so such an entry keeps a 0 bit count.
std::uint16_t bits_for_colours(std::uint8_t colours) {
  std::uint16_t bits = 0;
  while ((1u << bits) < colours) ++bits;
  return bits;
}

}  // namespace

SplitIcon split_icon(const IconFile& icon, std::uint16_t first_id) {
  SplitIcon split;
  std::vector<std::uint8_t>& dir = split.group_directory;
  put_u16(dir, 0);  // reserved
  put_u16(dir, 1);  // type: icon
  put_u16(dir, static_cast<std::uint16_t>(icon.images.size()));
  std::uint16_t id = first_id;
  for (const IconImage& image : icon.images) {
    const IconDirectoryEntry& e = image.entry;
    dir.push_back(e.width);
    dir.push_back(e.height);
    dir.push_back(e.colour_count);
    dir.push_back(0);
    put_u16(dir, e.planes != 0 ? e.planes : 1);
    put_u16(dir, e.bit_count != 0 ? e.bit_count : bits_for_colours(e.colour_count));
    put_u32(dir, e.bytes_in_res);
    // The id advances once per image, in step with the blob appended below, which keeps directory
    // entries and blobs in the same order.
    put_u16(dir, id++);
    split.images.emplace_back(image.bytes.begin(), image.bytes.end());
  }
  return split;
}

}  // namespace rcembed
