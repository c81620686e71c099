/*
 * Walks a JPEG's markers in one forward pass and collects the JFIF version and the frame header
 * without decoding any pixels. The loop in parse_jpeg reads a marker, takes its segment as a
 * bounded payload and hands APP0 and frame payloads to helpers that fill a shared JpegInfo. After
 * a scan header it skips the compressed data up to the next marker. Helpers that can fail on
 * content return a message, and an empty string means success.
 */
#include "rcembed/src/jpeg_info.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace rcembed {
namespace {

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kApp0 = 0xE0;

bool is_frame_marker(std::uint8_t m) {
  // C4 (DHT), C8 (JPG) and CC (DAC) share the range but are not frames.
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// These markers (TEM and RST0 to RST7) carry no length field, so reading one after them would
// misplace the rest of the walk.
bool is_standalone_marker(std::uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

std::string hex_byte(unsigned value) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%02X", value & 0xFF);
  return text.data();
}

std::string segment_name(std::uint8_t m) {
  if (is_frame_marker(m)) return "SOF" + std::to_string(m - 0xC0);
  if (m >= 0xE0 && m <= 0xEF) return "APP" + std::to_string(m - 0xE0);
  switch (m) {
    case 0xC4:
      return "DHT";
    case 0xCC:
      return "DAC";
    case 0xDA:
      return "SOS";
    case 0xDB:
      return "DQT";
    case 0xDD:
      return "DRI";
    case 0xFE:
      return "COM";
    default:
      return "FF" + hex_byte(m);
  }
}

// Skips the entropy-coded bytes after a scan header and stops in front of the
// next marker. Stuffed FF00 bytes and restart markers belong to the scan.
bool skip_entropy_data(ByteReader& in) {
  // A marker needs two bytes, so a single byte left over cannot start one and the scan counts as
  // unfinished.
  while (in.has(2)) {
    std::size_t at = in.offset();
    if (in.u8() != 0xFF) continue;
    std::uint8_t next = in.u8();
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) continue;
    if (next == 0xFF) {  // fill byte: the marker may still follow
      // Only the first FF is given up, since the second may itself begin the marker: in FF FF D9
      // the next round starts at the second FF and finds FFD9.
      in.seek(at + 1);
      continue;
    }
    // Steps back onto the FF because the caller's loop expects to read the marker from its first
    // byte.
    in.seek(at);
    return true;
  }
  return false;
}

void parse_jfif(ByteSpan payload, JpegInfo& info) {
  static constexpr std::array<std::uint8_t, 5> kJfif{'J', 'F', 'I', 'F', 0};
  // Seven bytes are the 5-byte identifier, including its closing zero, plus the two version bytes.
  // An APP0 segment with another identifier is passed over without an error.
  if (payload.size() < 7 || !std::equal(kJfif.begin(), kJfif.end(), payload.begin())) return;
  if (info.jfif_version) return;  // only the first JFIF segment counts
  // Major 1 and minor 2 become 0x0102.
  info.jfif_version = static_cast<std::uint16_t>(payload[5] << 8 | payload[6]);
}

std::string parse_frame(std::uint8_t marker, ByteSpan payload, JpegInfo& info) {
  ByteReader in(payload);
  // The fixed part is precision (1 byte), height (2), width (2) and component count (1).
  if (!in.has(6)) return "SOF" + std::to_string(marker - 0xC0) + " segment is too short for a frame header";
  info.frame_marker = marker;
  info.precision = in.u8();
  info.height = in.u16be();
  info.width = in.u16be();
  std::uint8_t count = in.u8();
  // Each component takes exactly 3 bytes, so three components need 9. Demanding an exact match
  // rejects trailing bytes too, and lets the loop below read without further checks.
  if (in.remaining() != std::size_t{3} * count) {
    return "frame header lists " + std::to_string(count) + " components but has room for " +
           std::to_string(in.remaining() / 3);
  }
  for (std::uint8_t i = 0; i < count; ++i) {
    JpegComponent component;
    component.id = in.u8();
    std::uint8_t sampling = in.u8();
    // The two factors share a byte, horizontal in the high half: 0x21 is 2 horizontally and 1
    // vertically.
    component.horizontal_sampling = sampling >> 4;
    component.vertical_sampling = sampling & 0x0F;
    in.skip(1);  // quantisation table
    info.components.push_back(component);
  }
  return {};
}

}  // namespace

// Expects a frame marker, C0 or above, since the number in the name is the distance from C0.
std::string frame_kind(std::uint8_t marker) {
  std::string name = "SOF" + std::to_string(marker - 0xC0);
  switch (marker) {
    case 0xC0:
      return "baseline (" + name + ")";
    case 0xC1:
      return "extended sequential (" + name + ")";
    case 0xC2:
      return "progressive (" + name + ")";
    case 0xC3:
      return "lossless (" + name + ")";
    default:
      return name;
  }
}

Parsed<JpegInfo> parse_jpeg(ByteSpan file) {
  using Result = Parsed<JpegInfo>;
  ByteReader in(file);
  // The order matters: the length check must come first, and each u8 call moves the reader on by
  // one byte.
  if (!in.has(2) || in.u8() != 0xFF || in.u8() != kSoi) {
    return Result::fail("does not start with the JPEG SOI marker FFD8");
  }
  JpegInfo info;
  bool have_frame = false;
  int scans = 0;
  for (;;) {
    if (in.at_end()) return Result::fail("file ends before the EOI marker");
    std::size_t at = in.offset();
    std::uint8_t byte = in.u8();
    if (byte != 0xFF) {
      return Result::fail("byte " + std::to_string(at) + " is " + hex_byte(byte) + " where a marker should start");
    }
    std::uint8_t marker = 0xFF;
    while (marker == 0xFF) {  // any number of fill bytes may precede a marker
      if (in.at_end()) return Result::fail("file ends inside a marker at byte " + std::to_string(at));
      marker = in.u8();
    }
    // The walk stops here, so bytes after the EOI marker are not looked at.
    if (marker == kEoi) break;
    if (marker == kSoi) return Result::fail("a second SOI marker at byte " + std::to_string(at));
    if (is_standalone_marker(marker)) continue;

    const std::string name = segment_name(marker);
    if (!in.has(2))
      return Result::fail("file ends inside the length of the " + name + " segment at byte " + std::to_string(at));
    std::uint16_t length = in.u16be();
    // The length includes its own two bytes, so 2 means an empty payload. Anything smaller would
    // make the subtractions below wrap.
    if (length < 2) {
      return Result::fail(name + " segment at byte " + std::to_string(at) + " has length " + std::to_string(length) +
                          ", less than its own 2 bytes");
    }
    // The length field is already consumed, which is why the message adds 2 to what remains: both
    // of its numbers then count from the same place.
    if (!in.has(length - 2u)) {
      return Result::fail("file ends inside the " + name + " segment at byte " + std::to_string(at) +
                          ": its length is " + std::to_string(length) + ", " + std::to_string(in.remaining() + 2) +
                          " bytes remain");
    }
    // Taking the whole payload moves the reader to the segment's end, whatever a helper reads of
    // it. Segments that no branch below handles are skipped this way.
    ByteSpan payload = in.take(length - 2u);

    if (marker == kApp0) {
      parse_jfif(payload, info);
    } else if (is_frame_marker(marker)) {
      if (have_frame) return Result::fail("a second frame header (" + name + ") at byte " + std::to_string(at));
      if (std::string why = parse_frame(marker, payload, info); !why.empty()) return Result::fail(why);
      have_frame = true;
    } else if (marker == kSos) {
      // A file may hold several scans, as progressive ones usually do; the count serves the error
      // message and the final check.
      ++scans;
      if (!have_frame) return Result::fail("scan at byte " + std::to_string(at) + " comes before any frame header");
      // Compressed data follows the scan header and is not covered by its length, so the next
      // marker has to be searched for.
      if (!skip_entropy_data(in)) {
        return Result::fail("file ends inside the data of scan " + std::to_string(scans) + ", before the EOI marker");
      }
    }
  }
  // An EOI marker can arrive early: FFD8 followed directly by FFD9 walks without error and is
  // turned down here.
  if (!have_frame) return Result::fail("has no frame header (SOF)");
  if (scans == 0) return Result::fail("has no scan (SOS)");
  return Result::ok(std::move(info));
}

}  // namespace rcembed
