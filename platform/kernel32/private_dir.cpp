#include "kernel32/private_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace belvo::kernel {
namespace {

bool IsOursAndClosed(const std::string& path, mode_t forbidden_bits) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & forbidden_bits) == 0;
}

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  std::string path = value;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> PrivateDirectory() {
  std::string runtime = FromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty() && IsOursAndClosed(runtime, S_IWGRP | S_IWOTH)) return runtime;

  std::string base = FromEnvironment("TMPDIR");
  if (base.empty()) base = "/tmp";
  std::string own = base + "/belvo-" + std::to_string(geteuid());
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!IsOursAndClosed(own, S_IRWXG | S_IRWXO)) return std::nullopt;
  return own;
}

}  // namespace belvo::kernel
