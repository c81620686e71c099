// Writing PNG files, and reading them back, through libpng.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace belvo::formats {

enum class PngPixels { kRgb = 3, kRgba = 4 };

// Writes 8-bit rows, top-down, of 3 (RGB) or 4 (RGBA) bytes a pixel; false
// with `error` set when the file cannot be written. `fast` trades size for
// speed (film frames).
bool WritePng(const std::string& path, int width, int height, PngPixels pixels, std::span<const uint8_t> rows,
              std::string& error, bool fast = false);

// Reads a PNG file as 8-bit RGB rows, top-down; false when it is not one.
bool ReadPngRgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);

}  // namespace belvo::formats
