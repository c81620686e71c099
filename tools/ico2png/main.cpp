// ico2png: one image of an icon file as a PNG, for the desktop's icon theme.
//
//   ico2png ICON.ico SIZE OUT.png
//
// Takes the SIZE x SIZE image with the most bits a pixel; fails, saying
// why, when the icon has none it can read.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "formats/icon.h"
#include "formats/png.h"

namespace {

using belvo::formats::ArgbImage;

// Nothing, with `why` set, when the file is not an icon or none of its
// images of that size can be read (the reason of the last one tried).
std::optional<ArgbImage> FindImage(const std::vector<uint8_t>& ico, int size, std::string& why) {
  std::optional<std::vector<belvo::formats::IconEntry>> entries = belvo::formats::ReadIconFile(ico, &why);
  if (!entries) return std::nullopt;
  why = "it holds no image of that size";
  std::optional<ArgbImage> best;
  int best_bits = -1;
  for (size_t i = 0; i < entries->size(); ++i) {
    const belvo::formats::IconEntry& entry = (*entries)[i];
    if (entry.width != size || entry.height != size || entry.bits_per_pixel <= best_bits) continue;
    std::string problem;
    std::optional<ArgbImage> image = belvo::formats::DecodeIconImage(entry.image, &problem);
    const std::string which = "image " + std::to_string(i + 1);
    if (!image) {
      why = which + " " + problem;
      continue;
    }
    if (image->width != size || image->height != size) {
      why = which + " decodes to " + std::to_string(image->width) + "x" + std::to_string(image->height) + " pixels";
      continue;
    }
    best = std::move(image);
    best_bits = entry.bits_per_pixel;
  }
  return best;
}

std::vector<uint8_t> RgbaRows(const ArgbImage& image) {
  std::vector<uint8_t> rows;
  rows.reserve(image.pixels.size() * 4);
  for (uint32_t p : image.pixels) {
    rows.push_back(static_cast<uint8_t>(p >> 16));
    rows.push_back(static_cast<uint8_t>(p >> 8));
    rows.push_back(static_cast<uint8_t>(p));
    rows.push_back(static_cast<uint8_t>(p >> 24));
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: ico2png ICON.ico SIZE OUT.png\n", stderr);
    return 2;
  }
  std::string size_text = argv[2];
  int size = 0;
  auto [end, error] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (error != std::errc() || end != size_text.data() + size_text.size() || size < 1 || size > 256) {
    std::fprintf(stderr, "ico2png: the size must be a number from 1 to 256, got '%s'\n", argv[2]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ico2png: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> ico((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  std::optional<ArgbImage> image = FindImage(ico, size, why);
  if (!image) {
    std::fprintf(stderr, "ico2png: %s has no %dx%d image it can read: %s\n", argv[1], size, size, why.c_str());
    return 1;
  }
  if (!belvo::formats::WritePng(argv[3], image->width, image->height, belvo::formats::PngPixels::kRgba,
                                RgbaRows(*image), why)) {
    std::fprintf(stderr, "ico2png: cannot write %s: %s\n", argv[3], why.c_str());
    return 1;
  }
  return 0;
}
