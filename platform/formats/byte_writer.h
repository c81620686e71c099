// Writing integers into a growing byte buffer, in either byte order.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace belvo::formats {

// Appends integers to one growing vector by shifting out a byte at a time, so the output does not
// depend on the machine's own byte order. Alignment is counted from the start of this buffer and
// must not be 0. The finished bytes are either viewed in place or moved out.
class ByteWriter {
 public:
  void U8(uint8_t value) { bytes_.push_back(value); }
  void U16Le(uint16_t value) { Little(value, 2); }
  void U32Le(uint32_t value) { Little(value, 4); }
  void I32Le(int32_t value) { Little(static_cast<uint32_t>(value), 4); }
  // Little takes 32 bits, so the low half goes first to keep all eight bytes in ascending order.
  void U64Le(uint64_t value) {
    Little(static_cast<uint32_t>(value), 4);
    Little(static_cast<uint32_t>(value >> 32), 4);
  }
  void U16Be(uint16_t value) { Big(value, 2); }
  void U32Be(uint32_t value) { Big(value, 4); }
  void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void Append(std::span<const uint8_t> more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
  // Zero bytes up to the next multiple of `alignment`.
  void Align(size_t alignment) {
    while (bytes_.size() % alignment != 0) bytes_.push_back(0);
  }

  size_t Size() const { return bytes_.size(); }
  // A later write may reallocate the vector, so pointers or spans into it must not be kept across
  // one.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  void Little(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void Big(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace belvo::formats
