// ico2png: one image of an icon file as a PNG, for the desktop's icon theme.
//
//   ico2png ICON.ico SIZE OUT.png
//
// Takes the SIZE x SIZE image with the most bits a pixel; fails when the
// icon has none it can read.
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

std::optional<ArgbImage> FindImage(const std::vector<uint8_t>& ico, int size) {
  std::optional<std::vector<belvo::formats::IconEntry>> entries = belvo::formats::ReadIconFile(ico);
  if (!entries) return std::nullopt;
  std::optional<ArgbImage> best;
  int best_bits = -1;
  for (const belvo::formats::IconEntry& entry : *entries) {
    if (entry.width != size || entry.height != size || entry.bits_per_pixel <= best_bits) continue;
    std::optional<ArgbImage> image = belvo::formats::DecodeIconImage(entry.image);
    if (!image || image->width != size || image->height != size) continue;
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
  std::optional<ArgbImage> image = FindImage(ico, size);
  if (!image) {
    std::fprintf(stderr, "ico2png: %s has no %dx%d image it can read\n", argv[1], size, size);
    return 1;
  }
  std::string why;
  if (!belvo::formats::WritePng(argv[3], image->width, image->height, belvo::formats::PngPixels::kRgba,
                                RgbaRows(*image), why)) {
    std::fprintf(stderr, "ico2png: cannot write %s: %s\n", argv[3], why.c_str());
    return 1;
  }
  return 0;
}
