// Writing PNG files through libpng.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace belvo::formats {

enum class PngPixels { kRgb = 3, kRgba = 4 };

// Writes 8-bit rows, top-down, of 3 (RGB) or 4 (RGBA) bytes a pixel; false
// with `error` set when the file cannot be written. `fast` trades size for
// speed (film frames).
bool WritePng(const std::string& path, int width, int height, PngPixels pixels, std::span<const uint8_t> rows,
              std::string& error, bool fast = false);

}  // namespace belvo::formats
