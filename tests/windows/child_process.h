// Processes the Wine test starts: the X server, Wine's programs, the X tools.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace belvo::wine {

using namespace std::chrono_literals;

// The full path of a program on PATH, or "" when the machine lacks it.
std::string FindTool(const std::string& name);

// Variables set for a child on top of the test's own environment.
using Environment = std::map<std::string, std::string>;

class Child {
 public:
  // Starts `argv` (argv[0] a full path) in `directory` with standard output
  // and error going to the files named ("": /dev/null); `fd3`, when given,
  // becomes the child's descriptor 3.
  Child(std::vector<std::string> argv, const Environment& env, const std::string& directory,
        const std::string& stdout_path, const std::string& stderr_path, int fd3 = -1);
  ~Child();  // kills a child still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit status (128 + the signal for a killed child), once the child
  // ended within `timeout`.
  std::optional<int> WaitFor(std::chrono::milliseconds timeout);
  bool Running() { return !WaitFor(0ms).has_value(); }
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct ToolResult {
  int status = -1;  // -1: still running at the timeout, then killed
  std::string output;  // standard output and error together
};

// Runs a program to its end. Its output goes through a file, not a pipe:
// wineserver outlives the wine that started it and would hold a pipe open.
ToolResult RunTool(const std::vector<std::string>& argv, const Environment& env, std::chrono::milliseconds timeout);

}  // namespace belvo::wine
