#include "assetgen/icon.h"

#include "assetgen/bmp_writer.h"
#include "assetgen/byte_writer.h"
#include "assetgen/heart.h"

namespace assetgen {

namespace {

constexpr std::uint32_t kDirectorySize = 6;
constexpr std::uint32_t kEntrySize = 16;

std::uint32_t mask_stride(int width) { return static_cast<std::uint32_t>((width + 31) / 32 * 4); }

// One icon image: header with doubled height (XOR + AND halves), the BGRA
// pixels, then the 1-bit mask that older renderers use (1 = transparent).
std::vector<std::uint8_t> encode_icon_dib(const Image& image) {
  const std::uint32_t xor_bytes = 4u * static_cast<std::uint32_t>(image.width * image.height);
  const std::uint32_t stride = mask_stride(image.width);
  const std::uint32_t and_bytes = stride * static_cast<std::uint32_t>(image.height);

  ByteWriter out;
  write_info_header(out, {image.width, 2 * image.height, 32, xor_bytes + and_bytes, 0, 0});
  write_bgra_rows_bottom_up(out, image);
  for (int y = image.height - 1; y >= 0; --y) {
    for (std::uint32_t byte = 0; byte < stride; ++byte) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = static_cast<int>(byte) * 8 + bit;
        if (x < image.width && image.at(x, y).a == 0) {
          bits = static_cast<std::uint8_t>(bits | (0x80u >> bit));
        }
      }
      out.u8(bits);
    }
  }
  return out.bytes();
}

}  // namespace

Image render_icon(int size) {
  // Edge to edge with the top on a pixel boundary: at 16 px every pixel counts.
  const HeartLook look{.width = static_cast<double>(size), .clear_hidden_color = true, .snap_top = true};
  return render_heart(size, size, look);
}

std::vector<std::uint8_t> encode_ico(const std::vector<Image>& images) {
  std::vector<std::vector<std::uint8_t>> dibs;
  for (const Image& image : images) {
    dibs.push_back(encode_icon_dib(image));
  }

  ByteWriter out;
  out.u16(0);  // reserved
  out.u16(1);  // icon (not cursor)
  out.u16(static_cast<std::uint16_t>(images.size()));
  std::uint32_t offset = kDirectorySize + kEntrySize * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // A stored width/height of 0 means 256.
    out.u8(static_cast<std::uint8_t>(images[i].width & 0xFF));
    out.u8(static_cast<std::uint8_t>(images[i].height & 0xFF));
    out.u8(0);    // no palette
    out.u8(0);    // reserved
    out.u16(1);   // planes
    out.u16(32);  // bits per pixel
    out.u32(static_cast<std::uint32_t>(dibs[i].size()));
    out.u32(offset);
    offset += static_cast<std::uint32_t>(dibs[i].size());
  }
  for (const auto& dib : dibs) {
    out.append(dib);
  }
  return out.bytes();
}

}  // namespace assetgen
