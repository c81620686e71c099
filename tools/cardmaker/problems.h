// What the card maker found wrong with a card folder: one line each, naming
// the file (and the line or block). A problem stops the card; a warning
// does not.
#pragma once

#include <string>
#include <vector>

namespace cardmaker {

struct Finding {
  std::string where;  // "cards/anna/texts.txt:7 (block 3)"
  std::string what;
  bool warning = false;
};

class Findings {
 public:
  void Problem(std::string where, std::string what) { list_.push_back({std::move(where), std::move(what), false}); }
  void Warning(std::string where, std::string what) { list_.push_back({std::move(where), std::move(what), true}); }

  bool HasProblems() const {
    for (const Finding& f : list_)
      if (!f.warning) return true;
    return false;
  }
  const std::vector<Finding>& All() const { return list_; }

 private:
  std::vector<Finding> list_;
};

inline std::string FormatFinding(const Finding& f) {
  return "cardmaker: " + f.where + ": " + (f.warning ? "warning: " : "") + f.what;
}

}  // namespace cardmaker
