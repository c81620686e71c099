// Compares the items of a compiled resource file with the card's catalogue.
#pragma once

#include <string>
#include <string_view>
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
// With `own_card`, the resources of a card of one's own (make card): its tune
// and kiss may be any that the card maker took (tools/cardmaker checks them
// by the card's rules), so only their presence, type and language count.
std::vector<Difference> CheckResources(const std::vector<belvo::formats::ResItem>& items, bool own_card = false);

// One item given as the file the resource script names (a .bmp with its
// file header, an .ico file, the JPEG, MIDI or WAVE file itself): every way
// it differs from the catalogue; nothing for a name not in the catalogue.
std::vector<std::string> CheckAssetFile(std::string_view name, belvo::formats::ByteSpan file);

}  // namespace assetcheck
