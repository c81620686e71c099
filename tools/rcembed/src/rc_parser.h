// Reads the subset of the .rc language that the card's resource script uses:
// comments, LANGUAGE, and one-line `NAME TYPE "file"` statements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rcembed {

enum class RcKind { bitmap, icon, rcdata, custom };

struct RcStatement {
  int line = 0;
  std::uint16_t name_id = 0;  // a numeric name, or 0 when `name` is set
  std::string name;           // upper case
  RcKind kind = RcKind::rcdata;
  std::string custom_type;  // upper case, for RcKind::custom
  std::string file;         // as written, with `\\` turned into `/`
  std::uint16_t language = 0;
};

struct RcError {
  int line = 0;
  std::string message;
};

struct RcScript {
  std::vector<RcStatement> statements;
  std::vector<RcError> errors;  // one per bad line; the statements are unusable if any
};

// (sublanguage << 10) | language, as LANGUAGE stores it.
inline constexpr std::uint16_t kEnglishUs = 0x0409;

RcScript parse_rc(std::string_view text);

// "IMAGE1" or "7": how messages and the catalogue name an item.
std::string name_label(const RcStatement& statement);
// "BITMAP", "ICON", "RCDATA", or the custom type's name.
std::string type_label(const RcStatement& statement);

}  // namespace rcembed
