// Compares the items of a compiled resource file with the card's catalogue.
#pragma once

#include <string>
#include <vector>

#include "formats/res_file.h"

namespace assetcheck {

struct Difference {
  std::string item;  // the catalogue's name of the item: "IMAGE1"
  std::string what;  // "width is 224, the catalogue says 223"
};

// Every difference, item by item in the catalogue's order; empty when the
// resources are what the catalogue describes. Icon images (RT_ICON) are
// checked through the group that names them.
std::vector<Difference> CheckResources(const std::vector<belvo::formats::ResItem>& items);

}  // namespace assetcheck
