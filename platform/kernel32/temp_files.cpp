// The temporary directory and temporary file names.
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel32/private_dir.h"
#include "win32.h"

namespace {

// A program that keeps its paths in MAX_PATH buffers has no temporary files
// here; that is said once a run on standard error.
void TellPathTooLong(const std::string& path) {
  static bool told = false;
  if (told) return;
  told = true;
  std::fprintf(
      stderr, "belvo: the temporary directory %.60s... is too long for MAX_PATH (%zu characters): no temporary files\n",
      path.c_str(), path.size());
}

}  // namespace

extern "C" DWORD WINAPI GetTempPathA(DWORD length, LPSTR buffer) {
  std::optional<std::string> dir = belvo::kernel::PrivateDirectory();
  if (!dir) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  std::string path = *dir + "/";
  if (path.size() + 1 > MAX_PATH) TellPathTooLong(path);
  if (buffer == nullptr || length < path.size() + 1) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

// With a non-zero unique number the name is only formed: the directory, the
// first three characters of the prefix, the number in hexadecimal, ".TMP".
// No file is created and nobody looks whether the name is free.
extern "C" UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR result) {
  if (path == nullptr || path[0] == '\0' || result == nullptr || unique == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string start = prefix ? std::string(prefix).substr(0, 3) : std::string();
  if (start.find('/') != std::string::npos) {  // a prefix must not lead out of the directory
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name = path;
  if (name.back() != '/') name += '/';
  char number[8];
  std::snprintf(number, sizeof number, "%X", unique & 0xFFFFu);
  name += start + number + ".TMP";
  if (name.size() + 1 > MAX_PATH) {
    TellPathTooLong(name.substr(0, name.rfind('/') + 1));
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(result, name.c_str(), name.size() + 1);
  return unique & 0xFFFFu;
}
