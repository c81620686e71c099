// The temporary directory and temporary file names.
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel32/private_dir.h"
#include "win32.h"

extern "C" DWORD WINAPI GetTempPathA(DWORD length, LPSTR buffer) {
  std::optional<std::string> dir = belvo::kernel::PrivateDirectory();
  if (!dir) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  std::string path = *dir + "/";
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
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(result, name.c_str(), name.size() + 1);
  return unique & 0xFFFFu;
}
