/*
 * Runs the programs a test needs as child processes, among them its Xvfb server. Child forks and
 * execs one program with a changed environment and its output sent to files; WaitFor polls for its
 * end and stores the result, which Running, Signal and the destructor go by. RunTool wraps a Child
 * for one short command, and XServer keeps one for the server, learning the display number through
 * a pipe on descriptor 3.
 */
#include "processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace belvo::desktop {
namespace {

// Inherited entries named in the changes are dropped first, so a new value never competes with the
// old one; a change without a value just removes the variable.
std::vector<std::string> ChildEnvironment(const EnvChanges& changes) {
  std::vector<std::string> env;
  for (char** p = environ; *p != nullptr; ++p) {
    std::string entry = *p;
    std::string name = entry.substr(0, entry.find('='));
    if (changes.count(name) == 0) env.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (value) env.push_back(name + "=" + *value);
  return env;
}

int OpenOutput(const std::string& path) {
  if (path.empty()) return open("/dev/null", O_WRONLY);
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

Ending EndingOf(int wait_status) {
  // A death by signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
  if (WIFSIGNALED(wait_status)) return Ending{128 + WTERMSIG(wait_status), true};
  return Ending{WEXITSTATUS(wait_status), false};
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
             const std::string& stderr_path, int fd3) {
  std::vector<std::string> environment = ChildEnvironment(env);
  // Built before the fork, so the child makes only system calls until exec; the pointers borrow
  // from argv and environment, which must stay alive until then.
  std::vector<char*> raw_argv;
  for (std::string& a : argv) raw_argv.push_back(a.data());
  raw_argv.push_back(nullptr);
  std::vector<char*> raw_env;
  for (std::string& e : environment) raw_env.push_back(e.data());
  raw_env.push_back(nullptr);
  int out = OpenOutput(stdout_path);
  int err = OpenOutput(stderr_path);
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);  // its own group: a test's signals never reach the test runner
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out, 1);
    dup2(err, 2);
    // dup2 onto the same number would leave close-on-exec set; copying another descriptor to 3
    // yields one without it.
    if (fd3 == 3) fcntl(3, F_SETFD, 0);  // keep it open across exec
    if (fd3 >= 0 && fd3 != 3) dup2(fd3, 3);
    execve(raw_argv[0], raw_argv.data(), raw_env.data());
    // Reached only when execve fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  close(out);
  close(err);
}

Child::~Child() {
  if (pid_ > 0 && !ending_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<Ending> Child::WaitFor(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // A child can be reaped only once, so its ending is kept and later calls return it at once.
  // waitpid comes before the deadline check, so a timeout of 0 still looks once.
  while (!ending_ && pid_ > 0) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      ending_ = EndingOf(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(5ms);
  }
  return ending_;
}

bool Child::Running() { return !WaitFor(0ms).has_value(); }

void Child::Signal(int signal) {
  if (pid_ > 0 && !ending_) kill(pid_, signal);
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::string& display) {
  char pattern[] = "/tmp/belvo-tool-XXXXXX";
  int fd = mkstemp(pattern);
  ToolResult result;
  if (fd < 0) return result;
  close(fd);
  {
    // Leaving this block kills a tool that outlasted the 20 s, so it no longer writes when the
    // file is read.
    Child tool(argv, {{"DISPLAY", display}}, pattern);
    if (std::optional<Ending> ending = tool.WaitFor(20s)) result.status = ending->status;
  }
  std::stringstream text;
  FILE* file = std::fopen(pattern, "r");
  if (file != nullptr) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) result.output.append(buffer, n);
    std::fclose(file);
  }
  unlink(pattern);
  return result;
}

XServer::XServer() {
  std::string xvfb = FindTool("Xvfb");
  if (xvfb.empty()) {
    problem_ = "the test needs the tool Xvfb (Debian package xvfb), which is not installed";
    return;
  }
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    problem_ = "pipe failed";
    return;
  }
  // The server writes its display number to descriptor 3 once it takes connections.
  server_.emplace(std::vector<std::string>{xvfb, "-displayfd", "3", "-screen", "0", "1280x1024x24", "+extension",
                                           "Composite", "-nolisten", "tcp", "-noreset"},
                  EnvChanges{}, "", "", ready[1]);
  // With the parent's write end closed, a server that dies early gives end of file, and the loop
  // below stops without waiting out the 20 s.
  close(ready[1]);
  std::string number;
  pollfd watch{ready[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    if (poll(&watch, 1, 100) <= 0) continue;
    char buffer[32];
    ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    problem_ = "Xvfb did not start";
    server_.reset();
    return;
  }
  // The text before the newline makes the name: "99\n" gives ":99".
  name_.assign(1, ':');
  name_.append(number, 0, number.find('\n'));
}

XServer::~XServer() { Kill(); }

// Asks first and forces after 5 s. server_ is empty afterwards, so the destructor may follow a
// test's own call.
void XServer::Kill() {
  if (!server_) return;
  server_->Signal(SIGTERM);
  if (!server_->WaitFor(5s)) server_->Signal(SIGKILL);
  server_->WaitFor(5s);
  server_.reset();
}

}  // namespace belvo::desktop
