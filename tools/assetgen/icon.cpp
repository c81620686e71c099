#include "assetgen/icon.h"

#include "assetgen/bmp_writer.h"
#include "assetgen/heart.h"
#include "formats/dib.h"
#include "formats/icon.h"

namespace assetgen {

namespace {

// One icon image: header with doubled height (XOR + AND halves), the BGRA
// pixels, then the 1-bit mask that older renderers use (1 = transparent).
std::vector<std::uint8_t> EncodeIconDib(const Image& image) {
  const std::uint32_t xor_bytes = 4u * static_cast<std::uint32_t>(image.width * image.height);
  const auto stride = static_cast<std::uint32_t>(belvo::formats::DibRowStride(image.width, 1));
  const std::uint32_t and_bytes = stride * static_cast<std::uint32_t>(image.height);

  belvo::formats::ByteWriter out;
  belvo::formats::WriteDibHeader(
      out,
      {.width = image.width, .height = 2 * image.height, .bits_per_pixel = 32, .image_size = xor_bytes + and_bytes});
  WriteBgraRowsBottomUp(out, image);
  for (int y = image.height - 1; y >= 0; --y) {
    for (std::uint32_t byte = 0; byte < stride; ++byte) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = static_cast<int>(byte) * 8 + bit;
        if (x < image.width && image.At(x, y).a == 0) {
          bits = static_cast<std::uint8_t>(bits | (0x80u >> bit));
        }
      }
      out.U8(bits);
    }
  }
  return out.Take();
}

}  // namespace

Image RenderIcon(int size) {
  // Edge to edge with the top on a pixel boundary: at 16 px every pixel counts.
  const HeartLook look{.width = static_cast<double>(size), .clear_hidden_color = true, .snap_top = true};
  return RenderHeart(size, size, look);
}

std::vector<std::uint8_t> EncodeIco(const std::vector<Image>& images) {
  std::vector<std::vector<std::uint8_t>> dibs;
  std::vector<std::pair<int, int>> sizes;
  for (const Image& image : images) {
    dibs.push_back(EncodeIconDib(image));
    sizes.emplace_back(image.width, image.height);
  }
  return belvo::formats::WriteIconFile(dibs, sizes);
}

}  // namespace assetgen
