/*
 * Writes 8-bit pixel rows to PNG files and turns PNG bytes back into pixels, both through libpng.
 * Writing uses the row-by-row interface, where an error jumps back to a setjmp point; reading uses
 * the simplified png_image interface, which reports errors by its return value. ReadPngRgb loads a
 * file whole, decodes it with ReadPng and repacks the pixels as RGB.
 */
#include "formats/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace belvo::formats {

bool WritePng(const std::string& path, int width, int height, PngPixels pixels, std::span<const uint8_t> rows,
              std::string& error, bool fast) {
  const size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(pixels);
  // The sign tests come first, so a negative size is refused before its wrapped product counts.
  // Rows are packed without padding: 640 RGB pixels take 1920 bytes.
  if (width <= 0 || height <= 0 || rows.size() < row_bytes * static_cast<size_t>(height)) {
    error = "no picture to write";
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    error = "out of memory";
    return false;
  }
  // A libpng error jumps back here with a nonzero value. png, info and file are set earlier and
  // not changed below, so they still hold their values; keep objects with destructors out of the
  // code between here and the last png call.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error = "the PNG could not be written";
    return false;
  }
  png_init_io(png, file);
  if (fast) {
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               pixels == PngPixels::kRgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rows.data() + static_cast<size_t>(y) * row_bytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only now, so a full disk can first show in this result.
  if (std::fclose(file) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

std::optional<PngImage> ReadPng(std::span<const uint8_t> bytes, int max_side, std::string* problem) {
  auto refuse = [problem](std::string why) -> std::optional<PngImage> {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
  };
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return refuse(std::string("not a PNG file that libpng reads: ") + image.message);
  // The size is tested on the header alone, before the pixel buffer is allocated.
  if (image.width == 0 || image.height == 0 || image.width > static_cast<uint32_t>(max_side) ||
      image.height > static_cast<uint32_t>(max_side)) {
    png_image_free(&image);
    return refuse(std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels, more than " +
                  std::to_string(max_side) + " a side");
  }
  // The format must be set before PNG_IMAGE_SIZE, which depends on it: 100x50 pixels at 4 bytes
  // give 20000.
  image.format = PNG_FORMAT_BGRA;
  PngImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.bgra.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.bgra.data(), 0, nullptr)) {
    png_image_free(&image);
    return refuse(std::string("a damaged PNG file: ") + image.message);
  }
  return out;
}

// The tests' shots are screens: a side of this much is plenty.
constexpr int kMaxReadSide = 1 << 14;

// A file that cannot be opened gives no bytes, which ReadPng refuses. The outputs change only on
// success, and alpha is dropped, not blended.
bool ReadPngRgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<PngImage> image = ReadPng(bytes, kMaxReadSide);
  if (!image) return false;
  width = image->width;
  height = image->height;
  rgb.resize(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    rgb[3 * i] = image->bgra[4 * i + 2];
    rgb[3 * i + 1] = image->bgra[4 * i + 1];
    rgb[3 * i + 2] = image->bgra[4 * i];
  }
  return true;
}

}  // namespace belvo::formats
