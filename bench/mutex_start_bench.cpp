// What the single-instance mutex costs a start: CreateMutexA of a free name,
// of a name held by another copy, and of a name whose every derived name
// another user has bound without listening, with the private directory in
// place (its session lock taken) and without one. Squatting as another user
// needs root (setuid).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel32/mutex_names.h"
#include "win32.h"

namespace {

// A child of uid 65534 that binds `names` (without listening) until it is let go.
class BoundSquatter {
 public:
  explicit BoundSquatter(const std::vector<std::string>& names) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(go_[1]);
      if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(1);
      for (const std::string& name : names) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) _exit(2);
      }
      char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(3);
      if (read(go_[0], &byte, 1) < 0) _exit(4);
      _exit(0);
    }
    close(ready[1]);
    close(go_[0]);
    char byte = 0;
    ok_ = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~BoundSquatter() {
    close(go_[1]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool ok() const { return ok_; }

 private:
  pid_t pid_ = -1;
  int go_[2] = {-1, -1};
  bool ok_ = false;
};

// state.range(0): 1 with a private directory, 0 without one.
void UsePrivateDirectory(bool present, std::string& dir) {
  if (present) {
    char pattern[] = "/tmp/belvo-bench-XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir = pattern;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", "/nonexistent/belvo-bench", 1);
  }
}

void RestoreDirectory(const std::string& dir) {
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("TMPDIR");
  if (!dir.empty()) rmdir(dir.c_str());
}

void BM_FreeName(benchmark::State& state) {
  std::string dir;
  UsePrivateDirectory(state.range(0) != 0, dir);
  for (auto _ : state) CloseHandle(CreateMutexA(nullptr, TRUE, "belvo_bench_free"));
  RestoreDirectory(dir);
}

void BM_HeldByAnotherCopy(benchmark::State& state) {
  std::string dir;
  UsePrivateDirectory(state.range(0) != 0, dir);
  HANDLE held = CreateMutexA(nullptr, TRUE, "belvo_bench_held");
  for (auto _ : state) CloseHandle(CreateMutexA(nullptr, TRUE, "belvo_bench_held"));
  CloseHandle(held);
  RestoreDirectory(dir);
}

void BM_EveryNameBoundWithoutListening(benchmark::State& state) {
  if (geteuid() != 0) {
    state.SkipWithError("squatting as another user needs root (setuid)");
    return;
  }
  std::string dir;
  UsePrivateDirectory(state.range(0) != 0, dir);
  std::vector<std::string> names;
  for (int i = 0; i < belvo::kernel::kMutexDerivedNames; ++i)
    names.push_back(belvo::kernel::MutexSocketName("belvo_bench_squatted", i));
  {
    BoundSquatter squatter(names);
    if (!squatter.ok()) state.SkipWithError("the squatter could not bind the names");
    std::fflush(stderr);
    for (auto _ : state) CreateMutexA(nullptr, TRUE, "belvo_bench_squatted");  // nullptr: nothing to close
  }
  RestoreDirectory(dir);
}

BENCHMARK(BM_FreeName)->ArgName("private_dir")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeldByAnotherCopy)->ArgName("private_dir")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryNameBoundWithoutListening)->ArgName("private_dir")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
