// One item of the module's resource table, as the generated source stores it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rcembed {

// The numeric resource types the card uses.
inline constexpr std::uint16_t kTypeBitmap = 2;
inline constexpr std::uint16_t kTypeIcon = 3;
inline constexpr std::uint16_t kTypeRcData = 10;
inline constexpr std::uint16_t kTypeGroupIcon = 14;

struct ResourceItem {
  std::uint16_t type_id = 0;  // 0: named type, see type_name
  std::string type_name;      // upper case; empty when type_id is set
  std::uint16_t name_id = 0;  // 0: named item, see name
  std::string name;           // upper case; empty when name_id is set
  std::uint16_t language = 0;
  std::vector<std::uint8_t> data;
  std::string source;  // the file it came from, for the generated comments

  bool operator==(const ResourceItem&) const = default;
};

}  // namespace rcembed
