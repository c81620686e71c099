// The card's resources as its catalogue describes them: each item's name and
// type, and what its bytes must be.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace assetcheck {

inline constexpr uint16_t kCardLanguage = 0x0409;  // English (United States)

struct BitmapAsset {
  int32_t width = 0;
  int32_t height = 0;  // rows stored bottom-up
  uint16_t bits_per_pixel = 0;
  bool grey_colour_table = false;  // 256 entries, entry i being (i, i, i, 0); else no colour table
};

struct JpegAsset {
  uint16_t jfif_version = 0;  // major << 8 | minor
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t precision = 0;
  size_t components = 0;  // each sampled 1x1, baseline frame
};

struct MidiAsset {
  uint16_t format = 0;
  uint16_t tracks = 0;
  uint16_t division = 0;                  // ticks per quarter note
  uint32_t microseconds_per_quarter = 0;  // the one tempo event, in the first track
  uint8_t time_numerator = 0;
  uint8_t time_denominator_exponent = 0;
  uint64_t end_tick = 0;  // where every track ends
};

struct WaveAsset {
  uint16_t channels = 0;
  uint32_t samples_per_second = 0;
  uint16_t bits_per_sample = 0;
  uint32_t data_bytes = 0;  // PCM; block align and byte rate follow from the above
};

struct IconImageAsset {
  uint16_t size = 0;  // width and height
  uint32_t bytes = 0;
};

struct IconAsset {
  std::vector<IconImageAsset> images = {};  // in the group's order, RT_ICON 1, 2, 3
  uint16_t bits_per_pixel = 0;
};

using AssetFormat = std::variant<BitmapAsset, JpegAsset, MidiAsset, WaveAsset, IconAsset>;

struct CatalogueEntry {
  std::string_view name;
  std::string_view type;  // as the resource script names it: BITMAP, ICON, RCDATA or a type of its own
  AssetFormat format;
};

std::span<const CatalogueEntry> Catalogue();
const CatalogueEntry* FindInCatalogue(std::string_view name);

}  // namespace assetcheck
