// Processes a desktop test starts: the X server, the card, the X tools.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace belvo::desktop {

using namespace std::chrono_literals;

// The full path of a program on PATH, or "" when the machine lacks it.
std::string FindTool(const std::string& name);

// Environment changes for a child: a value sets the variable, nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// The end of a process: its exit code, or 128 + the signal that ended it.
struct Ending {
  int status = -1;
  bool signalled = false;
};

class Child {
 public:
  // Starts `argv` (argv[0] a full path) with standard output and error going
  // to the files named (none: /dev/null); `fd3` becomes its descriptor 3.
  Child(std::vector<std::string> argv, const EnvChanges& env, const std::string& stdout_path = "",
        const std::string& stderr_path = "", int fd3 = -1);
  ~Child();  // kills a child still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // The ending, once the child ended within `timeout`.
  std::optional<Ending> WaitFor(std::chrono::milliseconds timeout);
  bool Running();
  void Signal(int signal);

 private:
  pid_t pid_ = -1;
  std::optional<Ending> ending_;
};

struct ToolResult {
  int status = -1;
  std::string output;  // standard output
};

// Runs a tool to its end (at most 20 s) on the display `display`.
ToolResult RunTool(const std::vector<std::string>& argv, const std::string& display);

// A private Xvfb: 1280 x 1024 x 24 with Composite, no TCP, on the first free
// display number (the server picks it and says when it accepts connections).
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& problem() const { return problem_; }
  const std::string& name() const { return name_; }  // ":N"
  void Kill();

 private:
  std::optional<Child> server_;
  std::string name_;
  std::string problem_;
};

}  // namespace belvo::desktop
