// Splits an icon into what an ICON statement stores: one RT_ICON item per
// image and an RT_GROUP_ICON directory that refers to them by number.
#pragma once

#include <cstdint>
#include <vector>

#include "rcembed/src/icon_file.h"

namespace rcembed {

inline constexpr std::size_t kGroupIconHeaderSize = 6;
inline constexpr std::size_t kGroupIconEntrySize = 14;

struct SplitIcon {
  std::vector<std::vector<std::uint8_t>> images;  // image i becomes RT_ICON first_id + i
  std::vector<std::uint8_t> group_directory;      // GRPICONDIR with its GRPICONDIRENTRYs
};

// The group entries follow windres: the reserved byte is written as 0, 0
// planes as 1, and a 0 bit count is derived from the colour count.
SplitIcon split_icon(const IconFile& icon, std::uint16_t first_id);

}  // namespace rcembed
