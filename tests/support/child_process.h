// Programs a test starts and watches: an X server, the card, Wine, the X tools.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace belvo::testing {

using namespace std::chrono_literals;

// The full path of a program on PATH, or "" when the machine lacks it.
std::string FindTool(const std::string& name);

// Changes to the test's own environment for a child: a value sets the
// variable, nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// The end of a process: its exit code, or 128 + the signal that ended it.
struct Ending {
  int status = -1;
  bool signalled = false;
};

// A child is killed when the test process dies (a test killed at its
// timeout leaves no X server behind) and when its Child goes away.
class Child {
 public:
  // Starts `argv` (argv[0] a full path) in `directory` ("": the test's own)
  // with standard output and error going to the files named ("": /dev/null;
  // the same name twice: one file for both); `fd3` becomes its descriptor 3.
  Child(std::vector<std::string> argv, const EnvChanges& env, const std::string& stdout_path = "",
        const std::string& stderr_path = "", int fd3 = -1, const std::string& directory = "");
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // The ending, once the child ended within `timeout`.
  std::optional<Ending> WaitFor(std::chrono::milliseconds timeout);
  bool Running() { return !WaitFor(0ms).has_value(); }
  void Signal(int signal);
  // SIGKILL, then waits for the end.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<Ending> ending_;
};

struct ToolResult {
  int status = -1;     // -1: still running at the timeout, then killed
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs a program to its end, killing it at `timeout`. What it prints goes
// through files, not pipes: wineserver outlives the wine that started it and
// would hold a pipe open.
ToolResult RunTool(const std::vector<std::string>& argv, const EnvChanges& env, std::chrono::milliseconds timeout);

}  // namespace belvo::testing
