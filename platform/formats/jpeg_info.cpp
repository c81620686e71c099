/*
 * Walks a JPEG's marker segments and collects the JFIF version and frame header without decoding a
 * pixel. ReadJpegInfo owns the loop: it takes a segment's payload whole, so the position is right
 * for the next marker whatever a helper reads from it, and hands APP0 and frame payloads to
 * helpers that fill one shared JpegInfo. A scan's data has no stated length, so it is searched for
 * the next marker instead. A result needs exactly one frame header, placed before the first scan,
 * and at least one scan.
 */
#include "formats/jpeg_info.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace belvo::formats {
namespace {

constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kApp0 = 0xE0;

bool IsFrameMarker(uint8_t m) {
  // C4 (DHT), C8 (JPG) and CC (DAC) share the range but are not frames.
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// These markers have no length word, so the walk must not read one after them. SOI and EOI lack
// one too, but ReadJpegInfo deals with those before it asks.
bool IsStandaloneMarker(uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

std::string HexByte(unsigned value) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%02X", value & 0xFF);
  return text.data();
}

std::string SegmentName(uint8_t m) {
  // Frames are tested first, so from the range C0 to CF just C4, C8 and CC get past this line; C8
  // has no case and comes out as "FFC8".
  if (IsFrameMarker(m)) return "SOF" + std::to_string(m - 0xC0);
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
      return "FF" + HexByte(m);
  }
}

// Skips the entropy-coded bytes after a scan header and stops in front of the
// next marker. Stuffed FF00 bytes and restart markers belong to the scan.
bool SkipEntropyData(ByteReader& in) {
  // A marker is two bytes, so a lone last byte cannot be one.
  while (in.Has(2)) {
    size_t at = in.Offset();
    if (in.U8() != 0xFF) continue;
    uint8_t next = in.U8();
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) continue;
    if (next == 0xFF) {  // fill byte: the marker may still follow
      // Step back to the second FF, which may itself open the marker: in FF FF D9 the search
      // resumes at byte 1 and stops there with FF D9 ahead.
      in.Seek(at + 1);
      continue;
    }
    in.Seek(at);
    return true;
  }
  return false;
}

void ReadJfif(ByteSpan payload, JpegInfo& info) {
  static constexpr std::array<uint8_t, 5> kJfif{'J', 'F', 'I', 'F', 0};
  // Five tag bytes and two version bytes. An APP0 segment with another tag is skipped, not an
  // error.
  if (payload.size() < 7 || !std::equal(kJfif.begin(), kJfif.end(), payload.begin())) return;
  if (info.jfif_version) return;  // only the first JFIF segment counts
  // Version 1.02 is stored as the bytes 1 and 2 and becomes 0x0102.
  info.jfif_version = static_cast<uint16_t>(payload[5] << 8 | payload[6]);
}

// Returns the reason for a failure, or an empty string on success. `info` may be half filled when
// it fails; the caller then drops it.
std::string ReadFrame(uint8_t marker, ByteSpan payload, JpegInfo& info) {
  ByteReader in(payload);
  if (!in.Has(6)) return "SOF" + std::to_string(marker - 0xC0) + " segment is too short for a frame header";
  info.frame_marker = marker;
  info.precision = in.U8();
  info.height = in.U16Be();
  info.width = in.U16Be();
  uint8_t count = in.U8();
  // Exactly three bytes a component: a 15-byte payload leaves 9 after the fixed fields, which fits
  // a count of 3 and no other.
  if (in.Remaining() != size_t{3} * count) {
    return "frame header lists " + std::to_string(count) + " components but has room for " +
           std::to_string(in.Remaining() / 3);
  }
  for (uint8_t i = 0; i < count; ++i) {
    JpegComponent component;
    component.id = in.U8();
    uint8_t sampling = in.U8();
    // Two 4-bit factors share the byte: 0x21 is 2 horizontally and 1 vertically.
    component.horizontal_sampling = sampling >> 4;
    component.vertical_sampling = sampling & 0x0F;
    in.Skip(1);  // quantisation table
    info.components.push_back(component);
  }
  return {};
}

}  // namespace

// Meant for a frame marker, as the number is its distance from 0xC0: 0xC9 gives plain "SOF9".
std::string FrameKind(uint8_t marker) {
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

std::optional<JpegInfo> ReadJpegInfo(ByteSpan file, std::string* problem) {
  auto fail = [problem](std::string why) -> std::optional<JpegInfo> {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
  };
  ByteReader in(file);
  if (!in.Has(2) || in.U8() != 0xFF || in.U8() != kSoi) {
    return fail("does not start with the JPEG SOI marker FFD8");
  }
  JpegInfo info;
  bool have_frame = false;
  int scans = 0;
  for (;;) {
    if (in.AtEnd()) return fail("file ends before the EOI marker");
    size_t at = in.Offset();
    uint8_t byte = in.U8();
    if (byte != 0xFF) {
      return fail("byte " + std::to_string(at) + " is " + HexByte(byte) + " where a marker should start");
    }
    uint8_t marker = 0xFF;
    while (marker == 0xFF) {  // any number of fill bytes may precede a marker
      if (in.AtEnd()) return fail("file ends inside a marker at byte " + std::to_string(at));
      marker = in.U8();
    }
    // Whatever follows EOI is not looked at.
    if (marker == kEoi) break;
    if (marker == kSoi) return fail("a second SOI marker at byte " + std::to_string(at));
    if (IsStandaloneMarker(marker)) continue;

    const std::string name = SegmentName(marker);
    if (!in.Has(2))
      return fail("file ends inside the length of the " + name + " segment at byte " + std::to_string(at));
    uint16_t length = in.U16Be();
    // Must precede the subtractions below: with length 1, `length - 2u` would wrap to a huge
    // unsigned number.
    if (length < 2) {
      return fail(name + " segment at byte " + std::to_string(at) + " has length " + std::to_string(length) +
                  ", less than its own 2 bytes");
    }
    if (!in.Has(length - 2u)) {
      // The 2 puts back the length word already read, as `length` counts it as well.
      return fail("file ends inside the " + name + " segment at byte " + std::to_string(at) + ": its length is " +
                  std::to_string(length) + ", " + std::to_string(in.Remaining() + 2) + " bytes remain");
    }
    ByteSpan payload = in.Take(length - 2u);

    if (marker == kApp0) {
      ReadJfif(payload, info);
    } else if (IsFrameMarker(marker)) {
      if (have_frame) return fail("a second frame header (" + name + ") at byte " + std::to_string(at));
      if (std::string why = ReadFrame(marker, payload, info); !why.empty()) return fail(why);
      have_frame = true;
    } else if (marker == kSos) {
      ++scans;
      if (!have_frame) return fail("scan at byte " + std::to_string(at) + " comes before any frame header");
      // The scan header was taken as payload, so the reader now stands at the entropy-coded data;
      // afterwards it stands at the next marker, where the loop goes on.
      if (!SkipEntropyData(in)) {
        return fail("file ends inside the data of scan " + std::to_string(scans) + ", before the EOI marker");
      }
    }
  }
  if (!have_frame) return fail("has no frame header (SOF)");
  if (scans == 0) return fail("has no scan (SOS)");
  return info;
}

}  // namespace belvo::formats
