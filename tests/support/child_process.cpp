#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace belvo::testing {
namespace {

std::vector<std::string> ChildEnvironment(const EnvChanges& changes) {
  std::vector<std::string> env;
  for (char** p = environ; *p != nullptr; ++p) {
    std::string entry = *p;
    if (changes.count(entry.substr(0, entry.find('='))) == 0) env.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (value) env.push_back(name + "=" + *value);
  return env;
}

// Emptied first, then appended to: wineserver, started by a wine, writes to
// the same file as it.
int OpenOutput(const std::string& path) {
  if (path.empty()) return open("/dev/null", O_WRONLY | O_CLOEXEC);
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
}

// Makes `fd` the child's descriptor `target`, open across exec.
void Place(int fd, int target) {
  if (fd == target)
    fcntl(fd, F_SETFD, 0);
  else
    dup2(fd, target);  // the copy is open across exec
}

Ending EndingOf(int wait_status) {
  if (WIFSIGNALED(wait_status)) return Ending{128 + WTERMSIG(wait_status), true};
  return Ending{WEXITSTATUS(wait_status), false};
}

// A fresh empty file for a tool's output, or "" when none can be made.
std::string TempFile() {
  char pattern[] = "/tmp/belvo-tool-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) return "";
  close(fd);
  return pattern;
}

// The file's text, and the file gone.
std::string TakeText(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
  }
  unlink(path.c_str());
  return text;
}

}  // namespace

std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

Child::Child(std::vector<std::string> argv, const EnvChanges& env, const std::string& stdout_path,
             const std::string& stderr_path, int fd3, const std::string& directory) {
  std::vector<std::string> environment = ChildEnvironment(env);
  std::vector<char*> raw_argv;
  for (std::string& a : argv) raw_argv.push_back(a.data());
  raw_argv.push_back(nullptr);
  std::vector<char*> raw_env;
  for (std::string& e : environment) raw_env.push_back(e.data());
  raw_env.push_back(nullptr);
  // Opened in the order they are placed, each takes the lowest free number,
  // so placing one never closes another still to be placed.
  int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int out = OpenOutput(stdout_path);
  int err = stderr_path == stdout_path ? out : OpenOutput(stderr_path);
  pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);                        // its own group: a test's signals never reach the test runner
    prctl(PR_SET_PDEATHSIG, SIGKILL);     // a test killed at its timeout leaves no X server behind
    if (getppid() != parent) _exit(126);  // the test died before the line above
    Place(null, 0);
    Place(out, 1);
    Place(err, 2);
    if (fd3 >= 0) Place(fd3, 3);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    execve(raw_argv[0], raw_argv.data(), raw_env.data());
    _exit(127);
  }
  close(null);
  close(out);
  if (err != out) close(err);
}

std::optional<Ending> Child::WaitFor(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ending_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ending_ = EndingOf(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(5ms);
  }
  return ending_;
}

void Child::Signal(int signal) {
  if (pid_ > 0 && !ending_) kill(pid_, signal);
}

void Child::Kill() {
  if (pid_ <= 0 || ending_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  if (waitpid(pid_, &status, 0) == pid_) ending_ = EndingOf(status);
}

ToolResult RunTool(const std::vector<std::string>& argv, const EnvChanges& env, std::chrono::milliseconds timeout) {
  ToolResult result;
  std::string output = TempFile();
  std::string errors = TempFile();
  if (!output.empty() && !errors.empty()) {
    Child tool(argv, env, output, errors);
    if (std::optional<Ending> ending = tool.WaitFor(timeout)) result.status = ending->status;
  }
  if (!output.empty()) result.output = TakeText(output);
  if (!errors.empty()) result.errors = TakeText(errors);
  return result;
}

}  // namespace belvo::testing
