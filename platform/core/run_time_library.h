// A library opened by its soname when it is first needed, not linked at
// start: its functions are looked up by name into a table typed from the
// library's own headers (decltype of each function), so a missing library
// or function is a reason to give, never a failed start.
#pragma once

#include <string>

namespace belvo {

// One library, opened for the rest of the process.
class RunTimeLibrary {
 public:
  explicit RunTimeLibrary(const char* soname);

  // Sets `function` to the library's `name`; the first one missing, or a
  // library that did not open, is the problem.
  template <typename Function>
  void Find(const char* name, Function& function) {
    function = reinterpret_cast<Function>(Symbol(name));
  }

  bool ok() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }

 private:
  void* Symbol(const char* name);

  std::string soname_;
  void* handle_ = nullptr;
  std::string problem_;
};

// A table of functions, filled once: the table, or null with the reason.
template <typename Table>
struct LoadedTable {
  Table table{};
  std::string problem;  // empty when every function was found

  const Table* Get(std::string* why) const {
    if (!problem.empty() && why != nullptr) *why = problem;
    return problem.empty() ? &table : nullptr;
  }
};

}  // namespace belvo
