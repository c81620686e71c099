// Little-endian byte sink for the file formats.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

class ByteWriter {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v & 0xFFu));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  // Low half first, by shifts, so the host's byte order doesn't matter: 0x11223344 is stored as 44
  // 33 22 11.
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v & 0xFFFFu));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  // Keeps the two's-complement bits: -2 is stored as FE FF FF FF.
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void append(const std::vector<std::uint8_t>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }

  // Refers to the live buffer, so it must not outlive the writer.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace assetgen
