// The card's assets as the catalogue describes them: each name, the rc type
// it is listed under, and what its file must contain.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace rcembed {

struct BitmapAsset {
  std::int32_t width = 0;
  std::int32_t height = 0;  // rows stored bottom-up
  std::uint16_t bits_per_pixel = 0;
  bool grey_colour_table = false;  // 256 entries, entry i being (i, i, i, 0); else no colour table
};

struct JpegAsset {
  std::uint16_t jfif_version = 0;  // major << 8 | minor
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t precision = 0;
  std::size_t components = 0;  // each sampled 1x1, baseline frame
};

struct MidiAsset {
  std::uint16_t format = 0;
  std::uint16_t tracks = 0;
  std::uint16_t division = 0;                  // ticks per quarter note
  std::uint32_t microseconds_per_quarter = 0;  // the one tempo event, in the first track
  std::uint8_t time_numerator = 0;
  std::uint8_t time_denominator_exponent = 0;
  std::uint64_t end_tick = 0;  // where every track ends
};

struct WaveAsset {
  std::uint16_t channels = 0;
  std::uint32_t samples_per_second = 0;
  std::uint16_t bits_per_sample = 0;
  std::uint32_t data_bytes = 0;  // PCM; block align and byte rate follow from the above
};

struct IconImageAsset {
  std::uint16_t size = 0;  // width and height
  std::uint32_t bytes = 0;
};

struct IconAsset {
  std::vector<IconImageAsset> images = {};  // in file order
  std::uint16_t bits_per_pixel = 0;
};

using AssetFormat = std::variant<BitmapAsset, JpegAsset, MidiAsset, WaveAsset, IconAsset>;

struct CatalogueEntry {
  std::string_view name;
  std::string_view rc_type;  // as in the rc file: BITMAP, ICON, RCDATA or a custom type
  AssetFormat format;
};

std::span<const CatalogueEntry> catalogue();
const CatalogueEntry* find_in_catalogue(std::string_view name);

}  // namespace rcembed
