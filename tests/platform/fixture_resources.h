#pragma once

#include <vector>

#include "kernel32/module_resources.h"

// A packed DIB: a 40-byte header, the colour table (4 bytes an entry), the pixels.
std::vector<unsigned char> MakePackedDib(int width, int height, int bits, const std::vector<unsigned char>& table,
                                         const std::vector<unsigned char>& pixels);

extern const std::vector<unsigned char> kTrueColour;
