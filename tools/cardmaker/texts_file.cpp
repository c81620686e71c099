#include "cardmaker/texts_file.h"

#include <cstdio>
#include <map>

#include "gdi32/code_page_1251.h"

namespace cardmaker {
namespace {

// Unicode to code page 1251, the inverse of the layer's own table.
const std::map<char32_t, char>& EncodeTable() {
  static const std::map<char32_t, char> table = [] {
    std::map<char32_t, char> out;
    for (int byte = 1; byte < 256; ++byte) {
      char32_t code = belvo::gdi::Cp1251ToUnicode(static_cast<unsigned char>(byte));
      if (code != 0xFFFD) out[code] = static_cast<char>(byte);
    }
    return out;
  }();
  return table;
}

std::string CodePointName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

// One UTF-8 character from `at`; false for bytes that do not form one.
bool NextCharacter(std::string_view s, size_t& at, char32_t& code) {
  unsigned lead = static_cast<unsigned char>(s[at]);
  int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || at + extra >= s.size()) return false;
  code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned next = static_cast<unsigned char>(s[at + k]);
    if ((next & 0xC0) != 0x80) return false;
    code = (code << 6) | (next & 0x3F);
  }
  static const char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  at += extra + 1;
  return true;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Takes the red mark out of the block's text. "!" alone would be an empty red
// bubble where an exclamation mark was more likely meant ("!!" draws one);
// "!@" would read as a red photo text, or as a red text that shows its "@".
void TakeRedMark(TextBlock& block, const std::string& shown, Findings& findings) {
  std::string& text = block.cp1251;
  const std::string where =
      shown + ":" + std::to_string(block.first_line) + " (block " + std::to_string(block.number) + ")";
  if (text.starts_with("!@")) {
    findings.Problem(where, "begins with \"!@\"; a red text that brings up the photo begins with \"@!\"");
    return;
  }
  const size_t at = text.starts_with('@') ? 1 : 0;
  if (text.size() <= at || text[at] != '!') return;
  block.red = true;
  text.erase(at, 1);
  if (text.size() == at) {
    findings.Problem(where, "holds the red mark \"!\" and no text; a text of one exclamation mark is written \"" +
                                text.substr(0, at) + "!!\"");
  }
}

}  // namespace

std::vector<TextBlock> ReadTextBlocks(std::string_view utf8, const std::string& shown, Findings& findings) {
  std::vector<TextBlock> blocks;
  std::vector<std::string_view> lines = Lines(utf8);
  blocks.push_back({1, 1, ""});
  bool block_has_line = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line_number = static_cast<int>(i) + 1;
    if (lines[i] == "---") {
      blocks.push_back({static_cast<int>(blocks.size()) + 1, line_number + 1, ""});
      block_has_line = false;
      continue;
    }
    TextBlock& block = blocks.back();
    if (block_has_line) block.cp1251.push_back('\r');
    block_has_line = true;
    const std::string where =
        shown + ":" + std::to_string(line_number) + " (block " + std::to_string(block.number) + ")";
    std::string_view line = lines[i];
    for (size_t at = 0; at < line.size();) {
      const size_t start = at;
      char32_t code = 0;
      if (!NextCharacter(line, at, code)) {
        findings.Problem(where, "bytes that are not UTF-8 at column " + std::to_string(at + 1));
        break;
      }
      // The texts become C string literals, which cannot hold a line break or
      // a NUL raw (nor should a message print them); a tab they can hold.
      if ((code < 0x20 && code != '\t') || (code >= 0x7F && code <= 0x9F)) {
        findings.Problem(where, "control character " + CodePointName(code) + " at column " + std::to_string(start + 1) +
                                    (code == '\r' ? " (a carriage return alone)" : "") + "; the card takes none");
        continue;
      }
      auto found = EncodeTable().find(code);
      if (found == EncodeTable().end()) {
        findings.Problem(where, "character " + std::string(line.substr(start, at - start)) + " (" +
                                    CodePointName(code) + ") is outside code page 1251");
        continue;
      }
      block.cp1251.push_back(found->second);
    }
  }
  for (TextBlock& block : blocks) TakeRedMark(block, shown, findings);
  if (static_cast<int>(blocks.size()) != kTextBlocks) {
    findings.Problem(shown, "holds " + std::to_string(blocks.size()) +
                                " blocks; the card takes 17 (sixteen texts, then the farewell), separated by "
                                "lines of \"---\"");
  }
  return blocks;
}

}  // namespace cardmaker
