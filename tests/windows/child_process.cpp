/*
 * Starts programs with fork and execve, polls for their end and kills those still running when
 * their owner goes. The constructor prepares everything before the fork; the new process then only
 * rearranges descriptors and execs, while the parent keeps the pid. WaitFor does all the reaping
 * and stores the result in status_, which Kill and later waits check first. RunTool puts a Child
 * around a temporary file to collect a program's output.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace belvo::wine {
namespace {

std::vector<std::string> ChildEnvironment(const Environment& changes) {
  std::vector<std::string> env;
  for (char** p = environ; *p != nullptr; ++p) {
    std::string entry = *p;
    // An inherited variable that `changes` also names is dropped, so the child sees one value:
    // with HOME in `changes`, the old HOME entry is skipped here and the new one added below.
    if (changes.count(entry.substr(0, entry.find('='))) == 0) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) env.push_back(name + "=" + value);
  return env;
}

int OpenOutput(const std::string& path) {
  if (path.empty()) return open("/dev/null", O_WRONLY | O_CLOEXEC);
  return open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

}  // namespace

std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty PATH entry means the current directory.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

Child::Child(std::vector<std::string> argv, const Environment& env, const std::string& directory,
             const std::string& stdout_path, const std::string& stderr_path, int fd3) {
  // These strings own the bytes that raw_argv and raw_env point into, so they must stay unchanged
  // until execve. Building them before the fork keeps allocation out of the child, where another
  // thread's heap lock could stay held for good.
  std::vector<std::string> environment = ChildEnvironment(env);
  std::vector<char*> raw_argv;
  for (std::string& a : argv) raw_argv.push_back(a.data());
  raw_argv.push_back(nullptr);
  std::vector<char*> raw_env;
  for (std::string& e : environment) raw_env.push_back(e.data());
  raw_env.push_back(nullptr);
  int out = OpenOutput(stdout_path);
  // One path for both streams shares one descriptor, which is why the parent closes `err` only
  // when it differs.
  int err = stderr_path == stdout_path ? out : OpenOutput(stderr_path);
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);  // its own group: the test runner's terminal signals stay with the runner
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test killed at its timeout leaves no X server behind
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (fd3 >= 0) dup2(fd3, 3);  // dup2 leaves the copy open across exec
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    execve(raw_argv[0], raw_argv.data(), raw_env.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  close(out);
  if (err != out) close(err);
}

Child::~Child() { Kill(); }

std::optional<int> Child::WaitFor(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // A child killed by SIGKILL (9) gives 137.
      status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(5ms);
  }
  return status_;
}

void Child::Kill() {
  // A reaped pid may already belong to another process, so it must not be signalled.
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGKILL);
  WaitFor(10s);
}

ToolResult RunTool(const std::vector<std::string>& argv, const Environment& env, std::chrono::milliseconds timeout) {
  char pattern[] = "/tmp/belvo-wine-tool-XXXXXX";
  int fd = mkstemp(pattern);
  ToolResult result;
  if (fd < 0) return result;
  close(fd);
  {
    // The scope ends the tool before its output is read; after a timeout the destructor kills it
    // and result.status stays -1.
    Child tool(argv, env, "", pattern, pattern);
    if (std::optional<int> status = tool.WaitFor(timeout)) result.status = *status;
  }
  std::ifstream in(pattern, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  result.output = text.str();
  unlink(pattern);
  return result;
}

}  // namespace belvo::wine
