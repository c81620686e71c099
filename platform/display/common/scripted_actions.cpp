/*
 * Loads a script and turns its lines into timed actions. ReadScriptFile() fetches the text;
 * ParseScript() goes through it line by line, has Words() drop the comment and split the rest, and
 * has ParseLine() check the words and fill a ScriptAction. A problem travels upwards as an
 * optional string, where no value means success, and ParseScript() adds the line's number and text
 * to it. Printable() stands apart and escapes text for display.
 */
#include "display/common/scripted_actions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>

namespace belvo {
namespace {

std::vector<std::string> Words(const std::string& line) {
  // A '#' starts a comment even in the middle of a word, so an action's text cannot contain one.
  // Without a '#', find() gives npos and the whole line stays.
  std::string content = line.substr(0, line.find('#'));
  std::istringstream in(content);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::optional<int64_t> Number(const std::string& word) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up: "12ms" stops after 12 and is refused.
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Reads `count` integers after the action; a message when they are not there.
std::optional<std::string> Numbers(const std::vector<std::string>& words, size_t count, std::vector<int64_t>& out) {
  // ParseLine() has already made sure of a time and an action, so size() - 2 cannot wrap below 0.
  if (words.size() != 2 + count)
    return "'" + words[1] + "' takes " + std::to_string(count) + " numbers, got " + std::to_string(words.size() - 2);
  for (size_t i = 2; i < words.size(); ++i) {
    std::optional<int64_t> value = Number(words[i]);
    // Keeping to 32 bits here lets ParseLine() cast the numbers to LONG without loss.
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return "'" + words[i] + "' is not a whole number";
    out.push_back(*value);
  }
  return std::nullopt;
}

// Needs at least one word, which ParseScript() ensures by skipping empty lines. After a problem
// `action` may be half filled; ParseScript() then drops it.
std::optional<std::string> ParseLine(const std::vector<std::string>& words, ScriptAction& action) {
  std::optional<int64_t> time = Number(words[0]);
  if (!time || *time < 0) return "'" + words[0] + "' is not a time in milliseconds";
  action.time_ms = *time;
  if (words.size() < 2) return "a time needs an action after it";
  const std::string& name = words[1];
  std::vector<int64_t> numbers;
  if (name == "lclick" || name == "rclick") {
    if (auto problem = Numbers(words, 2, numbers)) return problem;
    action.kind = name == "lclick" ? ScriptAction::Kind::kLeftClick : ScriptAction::Kind::kRightClick;
    action.point = POINT{static_cast<LONG>(numbers[0]), static_cast<LONG>(numbers[1])};
  } else if (name == "workarea") {
    if (auto problem = Numbers(words, 4, numbers)) return problem;
    action.kind = ScriptAction::Kind::kWorkArea;
    action.work_area = RECT{static_cast<LONG>(numbers[0]), static_cast<LONG>(numbers[1]), static_cast<LONG>(numbers[2]),
                            static_cast<LONG>(numbers[3])};
    if (action.work_area.left >= action.work_area.right || action.work_area.top >= action.work_area.bottom)
      return "the work area must have a right above its left and a bottom below its top";
  } else if (name == "shot" || name == "close" || name == "destroy") {
    if (words.size() != 3) return "'" + name + "' takes one word, got " + std::to_string(words.size() - 2);
    action.kind = name == "shot"    ? ScriptAction::Kind::kShot
                  : name == "close" ? ScriptAction::Kind::kClose
                                    : ScriptAction::Kind::kDestroy;
    action.text = words[2];
    // The length test has to come first: for a name under four characters size() - 4 would wrap
    // and substr() would throw. Five is the least that leaves a character before ".png".
    if (name == "shot" && (action.text.size() < 5 || action.text.substr(action.text.size() - 4) != ".png"))
      return "a shot is written as a .png file, got '" + action.text + "'";
  } else {
    return "unknown action '" + name + "' (lclick, rclick, workarea, shot, close, destroy)";
  }
  return std::nullopt;
}

}  // namespace

ParsedScript ParseScript(const std::string& text) {
  ParsedScript parsed;
  std::istringstream in(text);
  int line_number = 0;
  int64_t previous = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before blank and comment lines are skipped, so an error names the line as an editor
    // numbers it.
    ++line_number;
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    ScriptAction action;
    action.line = line_number;
    if (auto problem = ParseLine(words, action)) {
      parsed.error = ScriptError{line_number, *problem, line};
      return parsed;
    }
    // Equal times pass, so several actions can share a millisecond and stay in the order of their
    // lines.
    if (action.time_ms < previous) {
      parsed.error = ScriptError{line_number,
                                 "time " + std::to_string(action.time_ms) + " comes before " +
                                     std::to_string(previous) + " of an earlier line",
                                 line};
      return parsed;
    }
    previous = action.time_ms;
    parsed.actions.push_back(action);
  }
  return parsed;
}

std::optional<std::string> ReadScriptFile(const std::string& path, std::string& text) {
  if (path.empty()) return "--script takes a file name";
  // Non-blocking: opening a FIFO must not wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return "cannot read the script " + path + ": " + std::strerror(errno);
  struct stat info;
  std::optional<std::string> problem;
  // Asks about the open descriptor, not the path, so the answer is about the very file that is
  // read below.
  if (fstat(fd, &info) != 0) {
    problem = "cannot read the script " + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    problem = "the script " + path + " is not a regular file";
  } else if (static_cast<uint64_t>(info.st_size) > kMostScriptBytes) {
    problem = "the script " + path + " is larger than 16 MiB";
  }
  text.clear();
  char chunk[65536];
  // A problem found above skips the reading but still reaches close(). If a read fails midway,
  // `text` keeps the chunks that came before it.
  while (!problem) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      // A signal interrupted the read before it took a byte, so it is simply tried again.
      if (errno == EINTR) continue;
      problem = "cannot read the script " + path + ": " + std::strerror(errno);
    } else if (text.size() + static_cast<size_t>(got) > kMostScriptBytes) {
      problem = "the script " + path + " is larger than 16 MiB";  // it grew while we read
    } else {
      text.append(chunk, static_cast<size_t>(got));
    }
  }
  close(fd);
  return problem;
}

std::string Printable(std::string_view text, size_t most) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size() && i < most; ++i) {
    // Where char is signed, a byte above 127 would be negative and the shift below would give no
    // valid index into `hex`.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // `most` counts bytes of the input; one of them can become four characters, so the result may be
  // longer than `most`.
  if (text.size() > most) out += "...";
  return out;
}

}  // namespace belvo
