// Reading integers from bytes without ever going past their end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace belvo::formats {

using ByteSpan = std::span<const uint8_t>;

// Parsers call Has() before a read so that they can say in their own words
// what is cut short; a read that would overrun anyway yields 0 and leaves the
// position at the end, so no byte past the span is ever touched.
class ByteReader {
 public:
  explicit ByteReader(ByteSpan bytes, size_t offset = 0)
      : bytes_(bytes), at_(offset <= bytes.size() ? offset : bytes.size()) {}

  size_t Offset() const { return at_; }
  size_t Remaining() const { return bytes_.size() - at_; }
  bool Has(uint64_t count) const { return count <= Remaining(); }
  bool AtEnd() const { return at_ == bytes_.size(); }

  uint8_t Peek() const { return AtEnd() ? 0 : bytes_[at_]; }
  uint8_t U8() { return Has(1) ? bytes_[at_++] : Overrun(); }
  uint16_t U16Le() { return static_cast<uint16_t>(Little(2)); }
  uint32_t U32Le() { return static_cast<uint32_t>(Little(4)); }
  int32_t I32Le() { return static_cast<int32_t>(U32Le()); }
  uint64_t U64Le() { return Little(8); }
  uint16_t U16Be() { return static_cast<uint16_t>(Big(2)); }
  uint32_t U32Be() { return static_cast<uint32_t>(Big(4)); }

  // The next `count` bytes, or all that remain when fewer do.
  ByteSpan Take(uint64_t count) {
    size_t n = Has(count) ? static_cast<size_t>(count) : Remaining();
    ByteSpan part = bytes_.subspan(at_, n);
    at_ += n;
    return part;
  }
  void Skip(uint64_t count) { Take(count); }
  void Seek(size_t offset) { at_ = offset <= bytes_.size() ? offset : bytes_.size(); }

 private:
  uint8_t Overrun() {
    at_ = bytes_.size();
    return 0;
  }
  uint64_t Little(size_t count) {
    if (!Has(count)) return Overrun();
    uint64_t value = 0;
    for (size_t i = count; i-- > 0;) value = value << 8 | bytes_[at_ + i];
    at_ += count;
    return value;
  }
  uint64_t Big(size_t count) {
    if (!Has(count)) return Overrun();
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | bytes_[at_ + i];
    at_ += count;
    return value;
  }

  ByteSpan bytes_;
  size_t at_;
};

// Whether four bytes are the given chunk or marker name ("RIFF", "MThd").
inline bool IsTag(ByteSpan bytes, const char* tag) {
  if (bytes.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (bytes[i] != static_cast<uint8_t>(tag[i])) return false;
  return true;
}

}  // namespace belvo::formats
