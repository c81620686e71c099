#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace belvo::headless {

// Writes 8-bit RGB rows (top-down) as a PNG; false with `error` set when the
// file cannot be written. `fast` trades size for speed (film frames).
bool WritePngRgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error,
                 bool fast = false);

}  // namespace belvo::headless
