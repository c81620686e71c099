/*
 * Repacks a picture into tight RGB triples, top row first, and has the shared encoder compress
 * them.
 */
#include "assetgen/jpeg_writer.h"

#include "formats/jpeg_writer.h"

namespace assetgen {

std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
  // Pixel holds blue first, so the channels are reordered one by one.
  for (const Pixel& p : image.pixels) {
    rgb.push_back(p.r);
    rgb.push_back(p.g);
    rgb.push_back(p.b);
  }
  // Density unit 1 is JFIF's code for dots per inch.
  return belvo::formats::WriteJpeg(image.width, image.height, rgb,
                                   {.quality = quality, .density_unit = 1, .x_density = 96, .y_density = 96});
}

}  // namespace assetgen
