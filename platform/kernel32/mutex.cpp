// Named mutexes, per user, alive as long as the process that made them.
//
// A named mutex is an exclusive flock on a file in the user's private
// directory. The kernel drops the lock when the holding process ends, however
// it ends, so a killed card never blocks the next start. A second creator, in
// this process or another, finds the lock taken and gets ERROR_ALREADY_EXISTS
// with a handle, as on Windows.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kernel32/kernel_objects.h"
#include "kernel32/private_dir.h"
#include "win32.h"

namespace {

struct NamedMutex : belvo::kernel::KernelObject {
  int fd = -1;  // holds the lock while open; -1 when another holder has it
  ~NamedMutex() override {
    if (fd >= 0) close(fd);
  }
};

// Mutex names may hold any character; only a safe file name reaches the disk.
std::string FileNameFor(const char* name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char* p = name; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + ".mutex";
}

}  // namespace

extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
  auto mutex = std::make_unique<NamedMutex>();
  if (name == nullptr) {  // an unnamed mutex is nobody else's business
    SetLastError(ERROR_SUCCESS);
    return belvo::kernel::AddObject(std::move(mutex));
  }
  std::optional<std::string> dir = belvo::kernel::PrivateDirectory();
  if (!dir) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::string path = *dir + "/" + FileNameFor(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    mutex->fd = fd;
    HANDLE handle = belvo::kernel::AddObject(std::move(mutex));
    SetLastError(ERROR_SUCCESS);
    return handle;
  }
  int error = errno;
  close(fd);
  if (error != EWOULDBLOCK) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HANDLE handle = belvo::kernel::AddObject(std::move(mutex));
  SetLastError(ERROR_ALREADY_EXISTS);
  return handle;
}
