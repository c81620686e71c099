// Code page 1251, the single-byte Cyrillic code page the card's texts are in.
#pragma once

#include <string>
#include <string_view>

namespace belvo::gdi {

// The Unicode character of one byte; the one unassigned byte (0x98) gives
// U+FFFD, the replacement character.
char32_t Cp1251ToUnicode(unsigned char byte);

std::u32string DecodeCp1251(std::string_view bytes);

}  // namespace belvo::gdi
