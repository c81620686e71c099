// Bounds-checked reading of the binary asset formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rcembed {

using ByteSpan = std::span<const std::uint8_t>;

// Reads integers from a byte span without ever going past its end. Parsers
// call has() before each read so that they can report truncation in their own
// words; a read that would overrun anyway yields 0 and leaves the position at
// the end.
class ByteReader {
 public:
  explicit ByteReader(ByteSpan bytes, std::size_t offset = 0)
      : bytes_(bytes), pos_(offset <= bytes.size() ? offset : bytes.size()) {}

  std::size_t offset() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  bool has(std::uint64_t count) const { return count <= remaining(); }
  bool at_end() const { return pos_ == bytes_.size(); }

  std::uint8_t u8() { return has(1) ? bytes_[pos_++] : overrun<std::uint8_t>(); }

  std::uint16_t u16le() {
    if (!has(2)) return overrun<std::uint16_t>();
    std::uint16_t value = static_cast<std::uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return value;
  }

  std::uint32_t u32le() {
    if (!has(4)) return overrun<std::uint32_t>();
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 4;
    return value;
  }

  std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }

  std::uint16_t u16be() {
    if (!has(2)) return overrun<std::uint16_t>();
    std::uint16_t value = static_cast<std::uint16_t>(bytes_[pos_] << 8 | bytes_[pos_ + 1]);
    pos_ += 2;
    return value;
  }

  std::uint32_t u32be() {
    if (!has(4)) return overrun<std::uint32_t>();
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | bytes_[pos_ + i];
    pos_ += 4;
    return value;
  }

  // The next `count` bytes (fewer if the span ends first).
  ByteSpan take(std::uint64_t count) {
    std::size_t n = has(count) ? static_cast<std::size_t>(count) : remaining();
    ByteSpan part = bytes_.subspan(pos_, n);
    pos_ += n;
    return part;
  }

  void skip(std::uint64_t count) { take(count); }

  void seek(std::size_t offset) { pos_ = offset <= bytes_.size() ? offset : bytes_.size(); }

 private:
  template <class T>
  T overrun() {
    pos_ = bytes_.size();
    return 0;
  }

  ByteSpan bytes_;
  std::size_t pos_;
};

}  // namespace rcembed
