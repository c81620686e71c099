/*
 * Runs belvo3-sim as a child process and reads back its trace and stderr from files in the test's
 * directory. The constructor sets both paths and forks; TraceSoFar reads while the child runs, and
 * Wait reaps it and gathers the result. pid_ is above 0 only while a child is still to be reaped,
 * which Kill, Signal and the destructor rely on.
 */
#include "support/sim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef BELVO_SIM
#error "BELVO_SIM names the belvo3-sim executable"
#endif

namespace belvo::testing {

SimProcess::SimProcess(const ScratchDir& dir, const std::string& runtime_dir, std::vector<std::string> arguments,
                       const std::string& script, const std::string& name, const std::vector<std::string>& launcher) {
  trace_path_ = dir.File(name + ".trace");
  error_path_ = dir.File(name + ".stderr");
  // The test's own --trace, if any, comes later and wins.
  std::vector<std::string> argv = launcher;
  argv.insert(argv.end(), {BELVO_SIM, "--trace", trace_path_});
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  if (!script.empty()) {
    std::string script_path = dir.File(name + ".script");
    WriteFile(script_path, script);
    argv.push_back("--script");
    argv.push_back(script_path);
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (runtime_dir.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
    int err = open(error_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    // Reached only when execvp fails. _exit skips the exit handlers copied from the test process,
    // and Wait then reports 127.
    _exit(127);
  }
}

SimProcess::~SimProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::vector<TraceEvent> SimProcess::TraceSoFar() const {
  std::string text = ReadFile(trace_path_);
  // A line still being written is left for the next look.
  size_t end = text.rfind('\n');
  // Without a line break yet, the trace is empty.
  return ParseTrace(end == std::string::npos ? std::string() : text.substr(0, end + 1));
}

SimResult SimProcess::Wait() {
  SimResult result;
  int status = 0;
  // A child ended by a signal leaves exit_status at -1.
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  // Keeps the destructor from killing a process that has since been given the same number.
  pid_ = -1;
  result.trace = ParseTrace(ReadFile(trace_path_));
  result.error_output = ReadFile(error_path_);
  return result;
}

void SimProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void SimProcess::Signal(int signal) {
  // With pid_ at -1, kill would signal every process it may reach.
  if (pid_ > 0) kill(pid_, signal);
}

SimResult RunSim(std::vector<std::string> arguments, const std::string& script) {
  ScratchDir dir;
  std::string runtime = dir.File("runtime");
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // Declared after dir, so it is destroyed first and the directory outlives the child.
  SimProcess process(dir, runtime, std::move(arguments), script);
  return process.Wait();
}

}  // namespace belvo::testing
