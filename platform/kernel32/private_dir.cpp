#include "kernel32/private_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace belvo::kernel {
namespace {

bool IsOursAndClosed(const std::string& path, mode_t forbidden_bits) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & forbidden_bits) == 0;
}

// The components of the path as written, without empty and "." ones.
std::string Tidied(const std::string& path) {
  std::string tidy;
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    if (!component.empty() && component != ".") tidy += "/" + component;
    start = end + 1;
  }
  return tidy.empty() ? "/" : tidy;
}

// Where the links of the path lead (a link as the last component too).
std::string Resolved(const std::string& tidy) {
  char resolved[PATH_MAX];
  return realpath(tidy.c_str(), resolved) != nullptr ? std::string(resolved) : tidy;
}

// The variable's path as written, tidied; empty when unset or not absolute.
std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return Tidied(value);
}

std::string TemporaryBase() {
  std::string base = FromEnvironment("TMPDIR");
  return base.empty() ? "/tmp" : Resolved(base);
}

}  // namespace

std::optional<std::string> PrivateDirectory() {
  // The link test looks at the runtime directory as written; its one
  // spelling is what the card is given.
  std::string runtime = FromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty() && IsOursAndClosed(runtime, S_IWGRP | S_IWOTH)) return Resolved(runtime);

  std::string own = TemporaryBase() + "/belvo-" + std::to_string(geteuid());
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!IsOursAndClosed(own, S_IRWXG | S_IRWXO)) return std::nullopt;
  return own;
}

std::string SessionName() {
  std::string runtime = FromEnvironment("XDG_RUNTIME_DIR");
  return runtime.empty() ? TemporaryBase() : Resolved(runtime);
}

}  // namespace belvo::kernel
