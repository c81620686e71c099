/*
 * Parses an icon file in two passes: first the directory header and all its entries, then the byte
 * range that each entry names. The first problem found ends the parse with a message, in which
 * images count from 1.
 */
#include "rcembed/src/icon_file.h"

#include <string>

namespace rcembed {

Parsed<IconFile> parse_icon_file(ByteSpan file) {
  using Result = Parsed<IconFile>;
  ByteReader in(file);
  if (!in.has(6)) return Result::fail("file ends inside the 6-byte icon directory header");
  std::uint16_t reserved = in.u16le();
  std::uint16_t type = in.u16le();
  std::uint16_t count = in.u16le();
  if (reserved != 0) return Result::fail("icon directory's reserved word is " + std::to_string(reserved) + ", not 0");
  if (type == 2) return Result::fail("is a cursor file (type 2), not an icon");
  if (type != 1) return Result::fail("icon directory's type is " + std::to_string(type) + ", not 1: not an icon file");
  if (count == 0) return Result::fail("icon directory lists no images");

  std::vector<IconDirectoryEntry> entries;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (!in.has(16)) {
      return Result::fail("file ends inside the icon directory entry of image " + std::to_string(i + 1));
    }
    IconDirectoryEntry entry;
    entry.width = in.u8();
    entry.height = in.u8();
    entry.colour_count = in.u8();
    entry.reserved = in.u8();
    entry.planes = in.u16le();
    entry.bit_count = in.u16le();
    entry.bytes_in_res = in.u32le();
    entry.image_offset = in.u32le();
    entries.push_back(entry);
  }

  // The reader now stands just past the last entry, at 6 + 16 * count: byte 38 for two images. No
  // image may start before it.
  const std::size_t directory_end = in.offset();
  IconFile icon;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IconDirectoryEntry& entry = entries[i];
    const std::string image = "image " + std::to_string(i + 1);
    if (entry.image_offset < directory_end) {
      return Result::fail(image + " starts at byte " + std::to_string(entry.image_offset) +
                          ", inside the icon directory");
    }
    // The sum is taken in 64 bits because two 32-bit fields can wrap: offset 0xFFFFFFF0 plus 0x20
    // bytes would come out as 0x10 and pass.
    if (std::uint64_t{entry.image_offset} + entry.bytes_in_res > file.size()) {
      return Result::fail("file ends inside " + image + ": it is " + std::to_string(entry.bytes_in_res) +
                          " bytes at byte " + std::to_string(entry.image_offset) + ", the file has " +
                          std::to_string(file.size()));
    }
    // The range was checked just above, as subspan requires. The result is a view, so the file's
    // buffer must outlive the returned IconFile.
    icon.images.push_back({entry, file.subspan(entry.image_offset, entry.bytes_in_res)});
  }
  return Result::ok(std::move(icon));
}

}  // namespace rcembed
