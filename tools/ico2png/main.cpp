// ico2png: one image of an icon file as a PNG, for the desktop's icon theme.
//
//   ico2png ICON.ico SIZE OUT.png
//
// Takes the SIZE x SIZE image with the most bits a pixel; fails when the
// icon has none it can read.
#include <png.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "display/x11/icon_image.h"

namespace {

uint32_t Dword(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The directory: a 6-byte header, then 16 bytes an image (width, height,
// colours, reserved, planes, bits a pixel, size, offset).
std::optional<belvo::x11::ArgbImage> FindImage(const std::vector<uint8_t>& ico, int size) {
  if (ico.size() < 6 || Word(&ico[0]) != 0 || Word(&ico[2]) != 1) return std::nullopt;
  size_t count = Word(&ico[4]);
  if (ico.size() < 6 + 16 * count) return std::nullopt;
  std::optional<belvo::x11::ArgbImage> best;
  int best_bits = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = &ico[6 + 16 * i];
    int width = entry[0] == 0 ? 256 : entry[0];
    int height = entry[1] == 0 ? 256 : entry[1];
    int bits = Word(entry + 6);
    uint32_t length = Dword(entry + 8);
    uint32_t offset = Dword(entry + 12);
    if (width != size || height != size || bits <= best_bits) continue;
    if (offset > ico.size() || length > ico.size() - offset) continue;
    std::optional<belvo::x11::ArgbImage> image = belvo::x11::DecodeIconDib(&ico[offset], length);
    if (!image || image->width != size || image->height != size) continue;
    best = std::move(image);
    best_bits = bits;
  }
  return best;
}

bool WritePng(const std::string& path, const belvo::x11::ArgbImage& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(image.width) * 4);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
      row[x * 4] = static_cast<png_byte>(p >> 16);
      row[x * 4 + 1] = static_cast<png_byte>(p >> 8);
      row[x * 4 + 2] = static_cast<png_byte>(p);
      row[x * 4 + 3] = static_cast<png_byte>(p >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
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
  std::optional<belvo::x11::ArgbImage> image = FindImage(ico, size);
  if (!image) {
    std::fprintf(stderr, "ico2png: %s has no %dx%d image it can read\n", argv[1], size, size);
    return 1;
  }
  if (!WritePng(argv[3], *image)) {
    std::fprintf(stderr, "ico2png: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
