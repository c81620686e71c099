// Reading a packed DIB (a bitmap resource: info header, colour table, pixels).
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

namespace belvo::gdi {

// A new DIB section holding the stored size, depth, colour table and row
// order, or nullptr when the data are not a bitmap we read (32-bit or 8-bit
// BI_RGB) or end too early. Every length is checked against `size`.
HBITMAP BitmapFromPackedDib(const uint8_t* data, size_t size);

}  // namespace belvo::gdi
