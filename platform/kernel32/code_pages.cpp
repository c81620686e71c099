// MultiByteToWideChar for our ANSI code page (see code_pages.h), and back.
#include "kernel32/code_pages.h"

#include <cstdint>

#include "win32.h"

namespace {

constexpr DWORD kErrorInsufficientBuffer = 122;
constexpr DWORD kErrorInvalidFlags = 1004;
constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF carry bytes 0x80..0xFF

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of `s` and its
// code point, or 0 when there is none: overlong forms, surrogates and values
// past U+10FFFF are not well-formed.
size_t DecodeSequence(const uint8_t* s, size_t available, char32_t& code_point) {
  const uint8_t lead = s[0];
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  size_t length = 0;
  uint8_t second_low = 0x80, second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return 0;
  }
  if (available < length || s[1] < second_low || s[1] > second_high) return 0;
  char32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(s[i])) return 0;
    value = (value << 6) | (s[i] & 0x3F);
  }
  code_point = value;
  return length;
}

// Calls emit(unit) for each UTF-16 unit the bytes decode to.
template <typename Emit>
void DecodeAnsi(const uint8_t* bytes, size_t count, Emit emit) {
  size_t i = 0;
  while (i < count) {
    char32_t code_point = 0;
    size_t length = DecodeSequence(bytes + i, count - i, code_point);
    if (length == 0) {
      emit(static_cast<char16_t>(kEscapeBase + bytes[i]));
      ++i;
      continue;
    }
    if (code_point >= 0x10000) {
      code_point -= 0x10000;
      emit(static_cast<char16_t>(0xD800 + (code_point >> 10)));
      emit(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
    } else {
      emit(static_cast<char16_t>(code_point));
    }
    i += length;
  }
}

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

namespace belvo::kernel {

std::optional<std::string> AnsiFromWide(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      out += static_cast<char>(unit - kEscapeBase);
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      return std::nullopt;
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace belvo::kernel

// With length -1 the text runs to its zero, which is converted too; otherwise
// exactly `length` bytes are and no zero is added. With wide_length 0 only the
// size needed is returned; a buffer too small gets nothing written.
extern "C" int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR wide,
                                          int wide_length) {
  if (code_page != CP_ACP || text == nullptr || length == 0 || length < -1 || wide_length < 0 ||
      (wide == nullptr && wide_length > 0) || static_cast<const void*>(text) == static_cast<const void*>(wide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags != 0) {
    SetLastError(kErrorInvalidFlags);
    return 0;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t count = length == -1 ? std::char_traits<char>::length(text) + 1 : static_cast<size_t>(length);

  size_t needed = 0;
  DecodeAnsi(bytes, count, [&](char16_t) { ++needed; });
  if (needed > static_cast<size_t>(INT32_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (wide_length == 0) return static_cast<int>(needed);
  if (needed > static_cast<size_t>(wide_length)) {
    SetLastError(kErrorInsufficientBuffer);
    return 0;
  }
  size_t written = 0;
  DecodeAnsi(bytes, count, [&](char16_t unit) { wide[written++] = unit; });
  return static_cast<int>(written);
}
