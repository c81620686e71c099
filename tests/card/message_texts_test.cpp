// The sixteen texts and the farewell, byte for byte in code page 1251.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cp1251.h"
#include "WindowMessage.h"
#include "gdi32/code_page_1251.h"

namespace {

struct Expected {
  size_t bytes;
  int no_break_spaces;
  int line_breaks;
  bool marked;
  bool love;
};

int Count(const std::string& s, char c) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }

TEST(MessageTexts, LengthsMarksAndJoinsAreThoseOfTheTable) {
  const Expected table[MessageTextCount] = {
      {60, 1, 1, false, false}, {41, 1, 0, false, false}, {65, 4, 0, false, false}, {17, 2, 0, false, false},
      {38, 1, 0, false, false}, {48, 0, 0, false, false}, {25, 0, 0, false, true},  {51, 2, 0, false, false},
      {55, 1, 0, false, false}, {40, 1, 0, false, false}, {33, 1, 0, false, false}, {41, 4, 0, false, true},
      {14, 0, 1, false, false}, {44, 4, 0, false, false}, {14, 0, 0, true, false},  {17, 1, 0, true, false},
  };
  for (int i = 0; i < MessageTextCount; ++i) {
    std::string text = MessageTexts[i];
    EXPECT_EQ(text.size(), table[i].bytes) << "text " << i;
    EXPECT_EQ(Count(text, '\xA0'), table[i].no_break_spaces) << "text " << i;
    EXPECT_EQ(Count(text, '\r'), table[i].line_breaks) << "text " << i;
    EXPECT_EQ(Count(text, '\n'), 0) << "text " << i;
    EXPECT_EQ(text[0] == '@', table[i].marked) << "text " << i;
    EXPECT_EQ(text.find("\xEB\xFE\xE1") != std::string::npos, table[i].love) << "text " << i;
    EXPECT_EQ(MessageTextRed[i], table[i].love) << "text " << i << ": the love texts, and only they, are red";
  }
  EXPECT_EQ(std::string(FarewellText), "\xCF\xEE\xEA\xE0\xF8\xEA\xE0, \xCD\xE8\xF0\xF7\xE8\xEA :)");
  EXPECT_FALSE(FarewellTextRed);
}

TEST(MessageTexts, NoBreakSpacesJoinTheWordsOfTheTable) {
  // Each pair: text index, the bytes on both sides of one no-break space.
  struct Join {
    int text;
    const char* left;
    const char* right;
  };
  const Join joins[] = {
      {0, "\xDF", "\x97"},                       // Я + —
      {1, "\xEE\xF2", "\xD2\xE0\xF0\xEA\xE8"},   // от + Тарки
      {2, "...", "\xEC\xEE\xE9"},                // ... + мой
      {11, "\xF2\xE5\xE1\xFF", "\xEB\xFE\xE1"},  // тебя + люблю
      {13, "\xE2\xEE\xF2", "\xFD\xF2\xEE"},      // вот + это
      {15, "\xF1", "\xED\xE0\xF7\xE0\xEB\xE0"},  // с + начала
  };
  for (const Join& j : joins) {
    std::string joined = std::string(j.left) + "\xA0" + j.right;
    EXPECT_NE(std::string(MessageTexts[j.text]).find(joined), std::string::npos) << "text " << j.text;
  }
  EXPECT_EQ(std::string(MessageTexts[12]), "\xAB\xD3\xEB\xFB\xE1\xED\xE8\xF1\xFC!\xBB\r=)");
}

TEST(MessageTexts, TheCardsCodePageIsTheLayersOne) {
  // The card converts its texts while compiling; the layer decodes them when
  // drawing. Both must read every byte the same way.
  for (int byte = 0x80; byte < 0xC0; ++byte) {
    char32_t card = cp1251::kUpperHalf[byte - 0x80];
    char32_t layer = belvo::gdi::Cp1251ToUnicode(static_cast<unsigned char>(byte));
    EXPECT_EQ(card == 0 ? char32_t{0xFFFD} : card, layer) << "byte " << byte;
  }
}

}  // namespace
