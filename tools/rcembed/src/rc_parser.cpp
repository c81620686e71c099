/*
 * Turns rc text into resource statements and a list of line-numbered errors. Comments are blanked
 * across the whole text first, then each line is tokenized and handled by itself, so a bad line
 * does not stop later ones from being checked. A LANGUAGE line changes state that later resource
 * lines pick up, so line order matters. A resource line is checked for shape, name, type and file
 * in turn, and reports the first thing wrong. The label functions at the end also build the key
 * that detects duplicates.
 */
#include "rcembed/src/rc_parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <tuple>

namespace rcembed {
namespace {

// The cast to unsigned char is needed because std::toupper is undefined for the negative values a
// plain char above 0x7F can give.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Blanks out // and /* */ comments, keeping newlines so that line numbers stay
// right, and leaving quoted strings alone. Returns the line of an unclosed
// block comment, if any.
std::optional<int> strip_comments(std::string& text) {
  enum class State { code, string, line_comment, block_comment } state = State::code;
  int line = 1;
  int block_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '\n') {
      ++line;
      // An unclosed string ends with its line, so a stray quote cannot hide comments further down.
      // A block comment carries on into the next line.
      if (state == State::line_comment || state == State::string) state = State::code;
      continue;
    }
    switch (state) {
      case State::code:
        if (c == '"') {
          state = State::string;
        } else if (c == '/' && next == '/') {
          state = State::line_comment;
          // Only the first slash is blanked here; the second goes on the next pass, in the
          // line_comment state.
          text[i] = ' ';
        } else if (c == '/' && next == '*') {
          state = State::block_comment;
          block_start = line;
          text[i] = ' ';
          // Stepping over the star keeps a slash, star, slash sequence from opening and closing a
          // comment with the same star.
          text[++i] = ' ';
        }
        break;
      case State::string:
        // A backslash before a newline does not take the newline with it, because that must still
        // reach the top of the loop to count the line and end the string.
        if (c == '\\' && next != '\n' && next != '\0') {
          ++i;  // an escaped character cannot end the string
        } else if (c == '"') {
          state = State::code;
        }
        break;
      case State::line_comment:
        text[i] = ' ';
        break;
      case State::block_comment:
        text[i] = ' ';
        if (c == '*' && next == '/') {
          state = State::code;
          text[++i] = ' ';
        }
        break;
    }
  }
  if (state == State::block_comment) return block_start;
  return std::nullopt;
}

struct Token {
  enum class Kind { word, string, comma } kind;
  std::string text;  // a string's raw contents, without the quotes
};

// When error is set, tokens holds only what came before the bad character, and parse_line ignores
// it.
struct Tokens {
  std::vector<Token> tokens;
  std::string error;
};

// Splits one comment-free line: IMAGE1 BITMAP "a.bmp" gives two words and a string holding a.bmp.
// A carriage return counts as a blank, so CRLF files work too.
Tokens tokenize(std::string_view line) {
  Tokens out;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (c == ',') {
      out.tokens.push_back({Token::Kind::comma, ","});
      ++i;
    } else if (c == '"') {
      // Each backslash takes the next character with it, so an escaped quote does not end the
      // string. A backslash at the very end pushes end one past the line's length, hence the >=
      // test.
      std::size_t end = i + 1;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      if (end >= line.size()) {
        out.error = "the quoted string does not end on this line";
        return out;
      }
      out.tokens.push_back({Token::Kind::string, std::string(line.substr(i + 1, end - i - 1))});
      i = end + 1;
    } else if (is_word_char(c)) {
      std::size_t end = i;
      while (end < line.size() && is_word_char(line[end])) ++end;
      out.tokens.push_back({Token::Kind::word, std::string(line.substr(i, end - i))});
      i = end;
    } else if (c == '#') {
      out.error = "preprocessor lines are not supported";
      return out;
    } else {
      out.error = std::string("unexpected character '") + c + "'";
      return out;
    }
  }
  return out;
}

// Decimal or 0x-hexadecimal, as rc writes numbers.
std::optional<std::uint32_t> parse_number(std::string_view word) {
  // The prefix counts only when something follows it, so a bare 0x stays decimal and fails on the
  // x. A leading zero does not mean octal: 010 is ten.
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  }
  if (word.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : word) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
      digit = std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // For 0x409 the value goes 4, 64, 1033. The limit tested after each digit keeps value within
    // 32 bits, so the next multiplication cannot overflow 64.
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The symbolic LANGUAGE values worth knowing without a header.
struct LanguageSymbol {
  std::string_view name;
  std::uint32_t value;
};
constexpr std::array<LanguageSymbol, 5> kLanguageSymbols{{
    {"LANG_NEUTRAL", 0x00},
    {"LANG_ENGLISH", 0x09},
    {"SUBLANG_NEUTRAL", 0x00},
    {"SUBLANG_DEFAULT", 0x01},
    {"SUBLANG_ENGLISH_US", 0x01},
}};

// Symbols match in exact case and any other word must be a number, so a misspelt symbol comes back
// empty and parse_language reports it.
std::optional<std::uint32_t> language_value(std::string_view word) {
  for (const auto& symbol : kLanguageSymbols) {
    if (symbol.name == word) return symbol.value;
  }
  return parse_number(word);
}

// Resource types this tool does not embed; as bare words they must not be
// mistaken for custom types.
constexpr std::array<std::string_view, 18> kUnsupportedTypes{
    "CURSOR", "FONT",      "HTML",    "MESSAGETABLE", "DLGINCLUDE",  "PLUGPLAY",
    "VXD",    "ANICURSOR", "ANIICON", "MANIFEST",     "DIALOG",      "DIALOGEX",
    "MENU",   "MENUEX",    "TOOLBAR", "STRINGTABLE",  "VERSIONINFO", "ACCELERATORS"};

constexpr std::array<std::string_view, 3> kSupportedTypes{"BITMAP", "ICON", "RCDATA"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Turns the escapes of a quoted file name into a path: `\\` is a directory
// separator, as is `/`.
std::optional<std::string> unescape_file(std::string_view raw, std::string& error) {
  // Raw text art\\a.bmp becomes art/a.bmp, while art\a.bmp is refused, since a lone backslash
  // would be an escape such as \a.
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out += raw[i];
    } else if (i + 1 < raw.size() && raw[i + 1] == '\\') {
      out += '/';
      ++i;
    } else {
      error = "a single backslash in a file name; write \\\\ or /";
      return std::nullopt;
    }
  }
  if (out.empty()) {
    error = "the file name is empty";
    return std::nullopt;
  }
  return out;
}

// Holds the state of a single parse. run moves the result out at the end, so each script needs a
// new Parser, as parse_rc makes.
class Parser {
 public:
  RcScript run(std::string_view source) {
    std::string text(source);
    // By now everything from the unclosed comment onwards is blank, so the loop below still checks
    // the lines before it without adding follow-on errors after it.
    if (auto open_line = strip_comments(text)) {
      script_.errors.push_back({*open_line, "the /* comment is never closed"});
    }
    int line_number = 0;
    std::size_t start = 0;
    // With <=, a text that is empty or ends in a newline gets a last empty line, which has no
    // tokens and is ignored. When no newline is left, start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      ++line_number;
      parse_line(line_number, std::string_view(text).substr(start, end - start));
      start = end + 1;
    }
    // An unclosed comment is recorded before any line is parsed, so only sorting puts it in its
    // place among the other errors.
    std::sort(script_.errors.begin(), script_.errors.end(),
              [](const RcError& a, const RcError& b) { return a.line < b.line; });
    return std::move(script_);
  }

 private:
  void error(int line, std::string message) { script_.errors.push_back({line, std::move(message)}); }

  void parse_line(int line, std::string_view text) {
    Tokens tokens = tokenize(text);
    if (!tokens.error.empty()) return error(line, tokens.error);
    const std::vector<Token>& t = tokens.tokens;
    if (t.empty()) return;
    if (t[0].kind == Token::Kind::word && t[0].text == "LANGUAGE") return parse_language(line, t);
    parse_resource(line, t);
  }

  // Sets the language for the resources that follow, until the next valid LANGUAGE line. A refused
  // line leaves the earlier value in force.
  void parse_language(int line, const std::vector<Token>& t) {
    const char* usage = "LANGUAGE takes a language and a sublanguage, as in LANGUAGE 0x09, 0x01";
    if (t.size() != 4 || t[1].kind != Token::Kind::word || t[2].kind != Token::Kind::comma ||
        t[3].kind != Token::Kind::word) {
      return error(line, usage);
    }
    auto language = language_value(t[1].text);
    auto sublanguage = language_value(t[3].text);
    if (!language) return error(line, "'" + t[1].text + "' is not a language number");
    if (!sublanguage) return error(line, "'" + t[3].text + "' is not a sublanguage number");
    if (*language > 0x3FF) return error(line, "language " + t[1].text + " does not fit in 10 bits");
    if (*sublanguage > 0x3F) return error(line, "sublanguage " + t[3].text + " does not fit in 6 bits");
    // Sublanguage 1 and language 9 give 1 << 10 | 9 = 1033, or 0x0409. The two limits above cap
    // the result at 0xFFFF, so the cast loses nothing.
    language_ = static_cast<std::uint16_t>(*sublanguage << 10 | *language);
  }

  // Fills a local statement and stores it only after the last check, so a refused line adds an
  // error and no statement.
  void parse_resource(int line, const std::vector<Token>& t) {
    if (t.size() != 3 || t[0].kind != Token::Kind::word || t[2].kind != Token::Kind::string ||
        t[1].kind == Token::Kind::comma) {
      if (t.size() > 3 && t[2].kind == Token::Kind::string) {
        return error(line, "unexpected '" + t[3].text + "' after the file name");
      }
      return error(line, "expected LANGUAGE or a resource: NAME TYPE \"file\"");
    }
    RcStatement statement;
    statement.line = line;
    statement.language = language_;

    const std::string& name = t[0].text;
    // A word token has at least one character, so name[0] exists. A leading digit commits the name
    // to being a number, so 7A is refused.
    if (std::isdigit(static_cast<unsigned char>(name[0]))) {
      auto number = parse_number(name);
      if (!number) return error(line, "'" + name + "' is neither a name nor a number");
      // Zero is refused because a name_id of 0 marks a resource with a text name.
      if (*number == 0 || *number > 0xFFFF) {
        return error(line, "resource number " + name + " is outside 1..65535");
      }
      statement.name_id = static_cast<std::uint16_t>(*number);
    } else {
      statement.name = upper(name);
    }

    if (t[1].kind == Token::Kind::string) {
      if (t[1].text.empty()) return error(line, "the resource type name is empty");
      if (t[1].text.find_first_of("\\\"") != std::string::npos) {
        return error(line, "escapes are not supported in a resource type name");
      }
      statement.kind = RcKind::custom;
      statement.custom_type = upper(t[1].text);
      // Without this test a quoted "BITMAP" would get the same label as the built-in type and
      // clash with it in first_lines_.
      if (contains(kSupportedTypes, statement.custom_type)) {
        return error(line, "a custom type cannot be named " + statement.custom_type + "; write it without quotes");
      }
    } else {
      const std::string& type = t[1].text;
      std::string type_upper = upper(type);
      if (std::isdigit(static_cast<unsigned char>(type[0]))) {
        return error(line, "numeric resource types are not supported");
      }
      // Compared in upper case, so menu is refused like MENU instead of falling through to the
      // custom branch below.
      if (contains(kUnsupportedTypes, type_upper)) {
        return error(line, type + " resources are not supported");
      }
      if (contains(kSupportedTypes, type_upper) && type != type_upper) {
        // windres would take a lower-case spelling as a custom type of that name.
        return error(line, "resource type keywords are upper case: write " + type_upper);
      }
      if (type == "BITMAP") {
        statement.kind = RcKind::bitmap;
      } else if (type == "ICON") {
        statement.kind = RcKind::icon;
      } else if (type == "RCDATA") {
        statement.kind = RcKind::rcdata;
      } else {
        statement.kind = RcKind::custom;
        statement.custom_type = type_upper;
      }
    }

    std::string why;
    auto file = unescape_file(t[2].text, why);
    if (!file) return error(line, why);
    statement.file = *file;

    // Type, name and language together identify a resource, so a name may recur under another type
    // or language. Names are already upper case, so image1 and IMAGE1 collide, as do 7 and 0x7. A
    // text name cannot start with a digit, so it cannot match a number's label.
    auto key = std::make_tuple(type_label(statement), name_label(statement), statement.language);
    auto [it, inserted] = first_lines_.emplace(key, line);
    // emplace leaves an existing entry alone, so a third definition is also reported against the
    // first line.
    if (!inserted) {
      return error(line, name_label(statement) + " " + type_label(statement) + " is defined twice (first on line " +
                             std::to_string(it->second) + ")");
    }
    script_.statements.push_back(std::move(statement));
  }

  RcScript script_;
  std::uint16_t language_ = kEnglishUs;  // windres's default
  std::map<std::tuple<std::string, std::string, std::uint16_t>, int> first_lines_;
};

}  // namespace

RcScript parse_rc(std::string_view text) { return Parser().run(text); }

// The parser refuses 0 as a number, so 0 here means that the text name is in use. Numbers print in
// decimal: 0x10 gives "16".
std::string name_label(const RcStatement& statement) {
  return statement.name_id != 0 ? std::to_string(statement.name_id) : statement.name;
}

// The result is part of the duplicate key and goes to the catalogue check, so changing a spelling
// affects more than messages.
std::string type_label(const RcStatement& statement) {
  switch (statement.kind) {
    case RcKind::bitmap:
      return "BITMAP";
    case RcKind::icon:
      return "ICON";
    case RcKind::rcdata:
      return "RCDATA";
    case RcKind::custom:
      return statement.custom_type;
  }
  return {};
}

}  // namespace rcembed
