/*
 * Compares a card's resources, or single asset files, with the catalogue and returns every
 * difference as a line of text. CheckResources walks a whole list of stored items, and
 * CheckAssetFile takes one file from disk; both use the type held in the entry's format to choose
 * a CheckFormat overload. An overload reads the headers through the formats library and gathers
 * lines from small helpers that append to the list they are handed. Data whose header can't be
 * read gives one line with the reader's reason, since nothing further can be compared. Icons also
 * need the other items, because an icon group only refers to its images by number.
 */
#include "assetcheck/asset_checks.h"

#include <algorithm>
#include <cstdio>

#include "assetcheck/catalogue.h"
#include "formats/dib.h"
#include "formats/icon.h"
#include "formats/jpeg_info.h"
#include "formats/smf.h"
#include "formats/wave.h"

namespace assetcheck {
namespace {

using belvo::formats::ByteSpan;
using belvo::formats::ResId;
using belvo::formats::ResItem;
using Lines = std::vector<std::string>;

// The numbers Windows gives to RT_ICON, RT_BITMAP, RT_RCDATA and RT_GROUP_ICON. An ICON statement
// in a script yields one group item plus one icon item for each image.
constexpr uint16_t kRtIcon = 3;
constexpr uint16_t kRtBitmap = 2;
constexpr uint16_t kRtRcData = 10;
constexpr uint16_t kRtGroupIcon = 14;

// Adds a line only when the values differ, such as "width is 640, the catalogue says 320". The
// comparison is made in the actual value's type, which avoids mixing signed and unsigned, so the
// expected value must fit that type: 300 cast to uint8_t would be compared as 44.
template <class Actual, class Expected>
void Expect(Lines& out, const std::string& what, Actual actual, Expected expected) {
  if (actual != static_cast<Actual>(expected))
    out.push_back(what + " is " + std::to_string(actual) + ", the catalogue says " + std::to_string(expected));
}

// The type as a resource script names it.
std::string TypeName(const ResId& type) {
  // CheckResources compares this text with the catalogue's type, so the spellings have to agree
  // with the catalogue. A type that has a name instead of a number is returned as that name.
  if (!type.IsNumber()) return belvo::formats::ToText(type);
  switch (type.number) {
    case kRtBitmap:
      return "BITMAP";
    case kRtIcon:
      return "an icon image";
    case kRtRcData:
      return "RCDATA";
    case kRtGroupIcon:
      return "ICON";
    // A number without a case still gives a readable line: 24 becomes "type 24".
    default:
      return "type " + std::to_string(type.number);
  }
}

// The number stays in front of the name; a value without a case, such as 4, is printed bare.
std::string CompressionName(uint32_t compression) {
  switch (compression) {
    case 0:
      return "0 (BI_RGB)";
    case 1:
      return "1 (BI_RLE8)";
    case 2:
      return "2 (BI_RLE4)";
    case 3:
      return "3 (BI_BITFIELDS)";
    case 6:
      return "6 (BI_ALPHABITFIELDS)";
    default:
      return std::to_string(compression);
  }
}

// Accepts one of two states: no colours declared, or a full table of 256 greys, as the catalogue
// entry asks.
void CheckColourTable(Lines& out, const BitmapAsset& want, const belvo::formats::DibHeader& info, ByteSpan dib) {
  if (!want.grey_colour_table) {
    if (info.colours_used != 0)
      out.push_back("colour table has " + std::to_string(info.colours_used) + " entries, the catalogue says none");
    return;
  }
  if (info.colour_table_entries != 256) {
    out.push_back("colour table has " + std::to_string(info.colour_table_entries) + " entries, the catalogue says 256");
    return;
  }
  // The table takes 256 * 4 = 1024 bytes, so one at offset 40 needs a bitmap of at least 1064.
  // Without this check the subspan below could reach past the end.
  if (dib.size() < info.colour_table_offset + 256 * 4) {
    out.push_back("the bitmap ends inside its colour table");
    return;
  }
  for (size_t i = 0; i < 256; ++i) {
    // An entry is stored as blue, green, red, reserved; entry 7 must be 7, 7, 7, 0. The message
    // turns the first three round to red, green, blue.
    ByteSpan entry = dib.subspan(static_cast<size_t>(info.colour_table_offset) + i * 4, 4);
    if (entry[0] != i || entry[1] != i || entry[2] != i || entry[3] != 0) {
      out.push_back("colour table entry " + std::to_string(i) + " is not grey " + std::to_string(i) + ": it is (" +
                    std::to_string(entry[2]) + ", " + std::to_string(entry[1]) + ", " + std::to_string(entry[0]) +
                    ", " + std::to_string(entry[3]) + ") as red, green, blue, reserved");
      return;  // one is enough to say the table is wrong
    }
  }
}

void CheckPixels(Lines& out, const belvo::formats::DibHeader& info, ByteSpan dib) {
  // Only uncompressed pixels have a size that follows from width and height; a size of zero or a
  // negative width gives nothing to compute.
  if (info.compression != belvo::formats::kBiRgb || info.width <= 0 || info.height == 0) return;
  // A negative height marks top-down rows. It is widened before the sign changes, because the
  // lowest 32-bit value has no positive counterpart in 32 bits.
  uint64_t rows = info.height < 0 ? -int64_t{info.height} : info.height;
  // Rows of a DIB are padded to 4 bytes: 10 pixels of 24 bits are 30 bytes, stored as 32, so 5
  // rows need 160.
  uint64_t needed = belvo::formats::DibRowStride(static_cast<uint64_t>(info.width), info.bits_per_pixel) * rows;
  // An offset past the end counts as no pixels at all; a plain subtraction would wrap to a huge
  // number.
  uint64_t present = dib.size() > info.pixel_offset ? dib.size() - info.pixel_offset : 0;
  // Only a shortage is reported; bytes beyond the pixels are let through.
  if (present < needed)
    out.push_back("the bitmap ends inside its pixels: " + std::to_string(present) + " of its " +
                  std::to_string(needed) + " bytes are present");
}

// dib begins at the info header, without a BMP file header. The unused list of items gives this
// overload the same parameters as the icon one, so that std::visit can call any of them alike.
Lines CheckFormat(const BitmapAsset& want, ByteSpan dib, const std::vector<ResItem>&) {
  std::string why;
  std::optional<belvo::formats::DibHeader> info = belvo::formats::ReadDibHeader(dib, &why);
  if (!info) return {why};
  Lines out;
  // 40 is the size of BITMAPINFOHEADER, so the longer V4 and V5 headers are reported.
  Expect(out, "bitmap info header size", info->header_size, 40);
  Expect(out, "width", info->width, want.width);
  // Size and row order are judged apart: a height of -200 meets a wanted 200 here and is then
  // reported as top-down below.
  Expect(out, "height", info->height < 0 ? -int64_t{info->height} : int64_t{info->height}, want.height);
  if (info->height < 0) out.push_back("rows are top-down, the catalogue says bottom-up");
  Expect(out, "number of planes", info->planes, 1);
  Expect(out, "bits per pixel", info->bits_per_pixel, want.bits_per_pixel);
  if (info->compression != belvo::formats::kBiRgb)
    out.push_back("compression is " + CompressionName(info->compression) + ", the catalogue says " +
                  CompressionName(belvo::formats::kBiRgb));
  CheckColourTable(out, want, *info, dib);
  CheckPixels(out, *info, dib);
  return out;
}

Lines CheckFormat(const JpegAsset& want, ByteSpan file, const std::vector<ResItem>&) {
  std::string why;
  std::optional<belvo::formats::JpegInfo> info = belvo::formats::ReadJpegInfo(file, &why);
  if (!info) return {why};
  // The major number is in the high byte and the minor in the low one, written with two digits:
  // 0x0102 is "1.02".
  auto version = [](uint16_t v) {
    return std::to_string(v >> 8) + "." + (v % 256 < 10 ? "0" : "") + std::to_string(v % 256);
  };
  Lines out;
  // A missing JFIF segment and a wrong version are separate findings, and the optional must hold a
  // value before it is compared.
  if (!info->jfif_version) {
    out.push_back("has no APP0 JFIF segment, the catalogue says JFIF " + version(want.jfif_version));
  } else if (*info->jfif_version != want.jfif_version) {
    out.push_back("JFIF version is " + version(*info->jfif_version) + ", the catalogue says " +
                  version(want.jfif_version));
  }
  // 0xC0 marks a baseline frame; a progressive file has 0xC2 and is reported.
  if (info->frame_marker != 0xC0)
    out.push_back("frame is " + belvo::formats::FrameKind(info->frame_marker) + ", the catalogue says " +
                  belvo::formats::FrameKind(0xC0));
  Expect(out, "sample precision", info->precision, want.precision);
  Expect(out, "width", info->width, want.width);
  Expect(out, "height", info->height, want.height);
  Expect(out, "number of components", info->components.size(), want.components);
  // 1x1 for each component means no colour subsampling. A common 4:2:0 file is reported for its
  // first component, sampled 2x2. Components are counted from 1 in the message.
  for (size_t i = 0; i < info->components.size(); ++i) {
    const belvo::formats::JpegComponent& c = info->components[i];
    if (c.horizontal_sampling != 1 || c.vertical_sampling != 1)
      out.push_back("component " + std::to_string(i + 1) + " is sampled " + std::to_string(c.horizontal_sampling) +
                    "x" + std::to_string(c.vertical_sampling) + ", the catalogue says 1x1");
  }
  return out;
}

Lines CheckFormat(const MidiAsset& want, ByteSpan file, const std::vector<ResItem>&) {
  belvo::formats::SmfParse parsed = belvo::formats::ParseSmf(file);
  if (!parsed.file) return {parsed.error};
  const belvo::formats::SmfFile& smf = *parsed.file;
  Lines out;
  // Six bytes hold the header's three 16-bit fields: format, number of tracks and division.
  Expect(out, "MThd chunk length", smf.header_length, 6);
  Expect(out, "format", smf.format, want.format);
  Expect(out, "number of tracks", smf.tracks, want.tracks);
  Expect(out, "division (ticks per quarter note)", smf.division, want.division);
  // Goes over the track chunks that were read, not the number the header claims, which is checked
  // above.
  for (size_t i = 0; i < smf.track_chunks.size(); ++i) {
    const belvo::formats::SmfTrack& track = smf.track_chunks[i];
    const std::string name = "track " + std::to_string(i + 1);
    // Bytes after the end are counted only where there is an end-of-track event to count from.
    if (!track.has_end_of_track) {
      out.push_back(name + " has no end-of-track event");
    } else if (track.bytes_after_end != 0) {
      out.push_back(name + " has " + std::to_string(track.bytes_after_end) + " bytes after its end-of-track event");
    }
    // The catalogue has one end tick for the file, so every track must end at that same tick.
    if (track.end_tick != want.end_tick)
      out.push_back(name + " ends at tick " + std::to_string(track.end_tick) + ", the catalogue says " +
                    std::to_string(want.end_tick));
  }
  // Both none and several are reported; the loop below still checks every event there is.
  if (smf.tempo_events.size() != 1)
    out.push_back("has " + std::to_string(smf.tempo_events.size()) + " tempo events, the catalogue says one");
  for (const belvo::formats::TempoChange& tempo : smf.tempo_events) {
    if (tempo.track != 1)
      out.push_back("a tempo event is in track " + std::to_string(tempo.track) + ", the catalogue says track 1");
    Expect(out, "tempo (microseconds per quarter note)", tempo.microseconds_per_quarter, want.microseconds_per_quarter);
  }
  // MIDI stores the denominator as a power of two: 6 and 3 print as "6/8". A large exponent is
  // printed as "2^40" instead, since shifting a 64-bit value by 64 or more is undefined.
  auto signature = [](unsigned numerator, unsigned exponent) {
    return std::to_string(numerator) + "/" +
           (exponent < 32 ? std::to_string(1ull << exponent) : "2^" + std::to_string(exponent));
  };
  const std::string wanted = signature(want.time_numerator, want.time_denominator_exponent);
  if (smf.time_signatures.empty()) out.push_back("has no time signature, the catalogue says " + wanted);
  // Several time signatures are accepted as long as each one equals the catalogue's.
  for (const belvo::formats::TimeSignature& ts : smf.time_signatures) {
    if (ts.numerator != want.time_numerator || ts.denominator_exponent != want.time_denominator_exponent)
      out.push_back("time signature in track " + std::to_string(ts.track) + " is " +
                    signature(ts.numerator, ts.denominator_exponent) + ", the catalogue says " + wanted);
  }
  return out;
}

Lines CheckFormat(const WaveAsset& want, ByteSpan file, const std::vector<ResItem>&) {
  std::string why;
  std::optional<belvo::formats::Wave> wave = belvo::formats::ReadWave(file, &why);
  if (!wave) return {why};
  Lines out;
  // The RIFF size leaves out the tag and the size field itself, 8 bytes together: a file of 1044
  // bytes must say 1036.
  if (wave->riff_size != file.size() - 8)
    out.push_back("RIFF size is " + std::to_string(wave->riff_size) + ", the size less 8 is " +
                  std::to_string(file.size() - 8));
  const belvo::formats::WaveFormat& f = wave->format;
  // Derived from the catalogue, not from the file, so header fields that agree with each other but
  // not with the catalogue are still reported. Two channels of 16 bits give 4 bytes, and at 22050
  // samples a second the byte rate is 88200.
  const auto block_align = static_cast<uint16_t>(want.channels * want.bits_per_sample / 8);
  Expect(out, "format", f.format_tag, belvo::formats::kWaveFormatPcm);
  Expect(out, "number of channels", f.channels, want.channels);
  Expect(out, "sample rate", f.samples_per_second, want.samples_per_second);
  Expect(out, "bits per sample", f.bits_per_sample, want.bits_per_sample);
  Expect(out, "block align", f.block_align, block_align);
  Expect(out, "byte rate", f.bytes_per_second, want.samples_per_second * block_align);
  Expect(out, "\"data\" chunk size", wave->data.size(), want.data_bytes);
  return out;
}

// Returns the first icon item with that number, or nullptr. Items whose type or name is text are
// passed over, since their number says nothing. The pointer goes into items and holds only while
// that list is unchanged.
const ResItem* FindIconImage(const std::vector<ResItem>& items, uint16_t id) {
  for (const ResItem& item : items)
    if (item.type.IsNumber() && item.type.number == kRtIcon && item.name.IsNumber() && item.name.number == id)
      return &item;
  return nullptr;
}

// Sets three things against each other: what the catalogue wants, what the group's entry claims,
// and what the stored image holds. Each line starts with the image's label, so that lines for
// several images can be told apart.
void CheckIconImage(Lines& out, const std::string& image, const belvo::formats::IconEntry& got,
                    const IconImageAsset& want, uint16_t bits_per_pixel, const std::vector<ResItem>& items) {
  if (got.width != want.size || got.height != want.size)
    out.push_back(image + " is " + std::to_string(got.width) + "x" + std::to_string(got.height) +
                  ", the catalogue says " + std::to_string(want.size) + "x" + std::to_string(want.size));
  Expect(out, image + " bits per pixel", got.bits_per_pixel, bits_per_pixel);
  Expect(out, image + " size in bytes", got.bytes, want.bytes);
  const ResItem* stored = FindIconImage(items, got.id);
  // Without a stored image there are no bytes for the checks below.
  if (stored == nullptr) {
    out.push_back(image + " names icon image " + std::to_string(got.id) + ", which is not stored");
    return;
  }
  ByteSpan bytes = stored->data;
  // Measured against the group's own claim; that claim was compared with the catalogue above.
  if (bytes.size() != got.bytes)
    out.push_back(image + " is stored in " + std::to_string(bytes.size()) + " bytes, its group says " +
                  std::to_string(got.bytes));
  // Must come before the DIB header is read: PNG data has no such header, and the reader's reason
  // would hide what the image really is.
  if (belvo::formats::IsTag(bytes, "\x89PNG")) {
    out.push_back(image + " is PNG-compressed, the catalogue says a bitmap (DIB)");
    return;
  }
  std::string why;
  std::optional<belvo::formats::DibHeader> dib = belvo::formats::ReadDibHeader(bytes, &why);
  if (!dib) {
    out.push_back(image + ": " + why);
    return;
  }
  Expect(out, image + " bitmap info header size", dib->header_size, 40);
  Expect(out, image + " bitmap width", dib->width, want.size);
  // An icon's DIB counts its colour rows and its mask rows in one height, so an image of 32x32
  // says 64.
  Expect(out, image + " bitmap height (colour and mask rows)", dib->height, 2 * want.size);
  Expect(out, image + " bitmap bits per pixel", dib->bits_per_pixel, bits_per_pixel);
  if (dib->width > 0 && dib->height > 0 && dib->compression == belvo::formats::kBiRgb) {
    uint64_t rows = static_cast<uint64_t>(dib->height) / 2;
    uint64_t width = static_cast<uint64_t>(dib->width);
    // Colour rows are followed by a mask of 1 bit per pixel, both padded to 4 bytes. For 32x32 at
    // 8 bits with pixels at offset 1064: 1064 + 32 * 32 + 4 * 32 = 2216 bytes.
    uint64_t needed = dib->pixel_offset + belvo::formats::DibRowStride(width, dib->bits_per_pixel) * rows +
                      belvo::formats::DibRowStride(width, 1) * rows;
    if (bytes.size() < needed)
      out.push_back(image + " ends inside its pixels or mask: it has " + std::to_string(bytes.size()) +
                    " bytes of the " + std::to_string(needed) + " they need");
  }
}

// group holds only the directory of images; their bytes are looked up in items by number.
Lines CheckFormat(const IconAsset& want, ByteSpan group, const std::vector<ResItem>& items) {
  std::string why;
  std::optional<std::vector<belvo::formats::IconEntry>> entries = belvo::formats::ReadIconGroup(group, &why);
  if (!entries) return {why};
  Lines out;
  Expect(out, "number of images", entries->size(), want.images.size());
  // Images are paired by position, so a changed order shows up as differences. The loop stops at
  // the shorter list, and the count above has already told of a surplus or a lack.
  for (size_t i = 0; i < entries->size() && i < want.images.size(); ++i)
    CheckIconImage(out, "image " + std::to_string(i + 1), (*entries)[i], want.images[i], want.bits_per_pixel, items);
  return out;
}

// Icon images are numbered parts of a group, not entries of their own, so both passes of
// CheckResources leave them out and reach them through their group.
bool IsIconImage(const ResItem& item) { return item.type.IsNumber() && item.type.number == kRtIcon; }

}  // namespace

// Works in two passes. The first goes from the stored items to the catalogue and finds unknown
// names and wrong types; the second goes from the catalogue to the items, finds what is missing
// and checks the rest in detail. With own_card set, the contents of music and sounds are not
// compared. An empty result means that no difference was found.
std::vector<Difference> CheckResources(const std::vector<ResItem>& items, bool own_card) {
  std::vector<Difference> differences;
  auto report = [&differences](const std::string& item, Lines lines) {
    for (std::string& line : lines) differences.push_back({item, std::move(line)});
  };
  for (const ResItem& item : items) {
    if (IsIconImage(item)) continue;
    const std::string name = belvo::formats::ToText(item.name);
    const CatalogueEntry* entry = FindInCatalogue(name);
    if (entry == nullptr) {
      report(name, {"is not in the catalogue"});
    } else if (TypeName(item.type) != entry->type) {
      report(name, {"type is " + TypeName(item.type) + ", the catalogue says " + std::string(entry->type)});
    }
  }
  for (const CatalogueEntry& entry : Catalogue()) {
    const std::string name(entry.name);
    // Name and type must both match, so an item stored under the right name with the wrong type
    // appears twice: for its type in the first pass and as missing here.
    auto stored = std::find_if(items.begin(), items.end(), [&](const ResItem& item) {
      return !IsIconImage(item) && belvo::formats::ToText(item.name) == name && TypeName(item.type) == entry.type;
    });
    // There is no item to look into, so the language and format checks must be skipped.
    if (stored == items.end()) {
      report(name, {"is missing: the catalogue lists it as " + std::string(entry.type)});
      continue;
    }
    if (stored->language != kCardLanguage) {
      char text[64];
      std::snprintf(text, sizeof text, "language is 0x%04X, the catalogue says 0x%04X", stored->language,
                    kCardLanguage);
      report(name, {text});
    }
    // A card of one's own brings its own music and sounds: these must still be present with the
    // right type and language, but their format is not held to the catalogue. Pictures and icons
    // are checked in full for every card.
    const bool chosen_by_card =
        std::holds_alternative<MidiAsset>(entry.format) || std::holds_alternative<WaveAsset>(entry.format);
    if (own_card && chosen_by_card) continue;
    // The type held in the entry's format selects the overload, so a new type added to that
    // variant does not compile until it has a CheckFormat of its own.
    report(name, std::visit([&](const auto& want) { return CheckFormat(want, stored->data, items); }, entry.format));
  }
  return differences;
}

// Checks a file as it lies on disk, before it becomes a resource. A name that the catalogue lacks
// gives an empty result, just as a file without differences does.
std::vector<std::string> CheckAssetFile(std::string_view name, ByteSpan file) {
  const CatalogueEntry* entry = FindInCatalogue(name);
  if (entry == nullptr) return {};
  if (const auto* bitmap = std::get_if<BitmapAsset>(&entry->format)) {
    // The resource holds the bitmap without the file's 14-byte header.
    if (file.size() < belvo::formats::kBmpFileHeaderSize || file[0] != 'B' || file[1] != 'M')
      return {"is not a BMP file (it does not begin with a 14-byte header that starts \"BM\")"};
    return CheckFormat(*bitmap, file.subspan(belvo::formats::kBmpFileHeaderSize), {});
  }
  if (const auto* icon = std::get_if<IconAsset>(&entry->format)) {
    // windres stores each image of the file as an RT_ICON item, numbered from 1.
    std::string why;
    // An icon file holds its images itself, whereas a stored group only numbers them. The code
    // below builds the icon items that the resource would have, so that CheckIconImage serves both
    // cases.
    std::optional<std::vector<belvo::formats::IconEntry>> entries = belvo::formats::ReadIconFile(file, &why);
    if (!entries) return {why};
    std::vector<ResItem> images;
    // The same number goes into the entry and its item, since FindIconImage matches the two by it:
    // three images become 1, 2 and 3.
    for (size_t i = 0; i < entries->size(); ++i) {
      (*entries)[i].id = static_cast<uint16_t>(i + 1);
      images.push_back(ResItem{belvo::formats::ResNumber(kRtIcon), belvo::formats::ResNumber((*entries)[i].id),
                               kCardLanguage, 0, (*entries)[i].image});
    }
    Lines out;
    Expect(out, "number of images", entries->size(), icon->images.size());
    // Pairs by position and stops at the shorter list, as the icon overload of CheckFormat does.
    for (size_t i = 0; i < entries->size() && i < icon->images.size(); ++i)
      CheckIconImage(out, "image " + std::to_string(i + 1), (*entries)[i], icon->images[i], icon->bits_per_pixel,
                     images);
    return out;
  }
  // The other formats are checked as whole files, with no header to strip. Bitmaps and icons have
  // returned above, so the empty list of items is never searched.
  return std::visit([&](const auto& want) { return CheckFormat(want, file, {}); }, entry->format);
}

}  // namespace assetcheck
