// Writing a file from scratch, and deleting it.
//
// CREATE_ALWAYS replaces whatever stands at the path. It never writes through
// what it finds there: a symbolic link, a pipe or a file with other names is
// removed and a new file made in its place, so nothing outside the path is
// touched. Each finished write and each deletion is traced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kernel32/kernel_objects.h"
#include "core/trace.h"
#include "win32.h"

namespace {

struct OpenFile : belvo::kernel::KernelObject {
  int fd = -1;
  std::string path;
  uint64_t bytes = 0;
  bool ok = true;
  ~OpenFile() override {
    if (fd >= 0) close(fd);
  }
};

void TraceWrite(const std::string& path, uint64_t bytes, bool ok) {
  belvo::trace::Event("file").Str("op", "write").Str("path", path).Uint("bytes", bytes).Bool("ok", ok);
}

bool IsPlainSingleFile(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

int CreateReplacing(const char* path) {
  // Emptied only once it is known to be a plain file with this one name.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = open(path, flags, 0600);
  if (fd >= 0 && IsPlainSingleFile(fd) && ftruncate(fd, 0) == 0) return fd;
  if (fd < 0 && errno != ELOOP && errno != ENXIO && errno != EISDIR) return -1;
  if (fd >= 0) close(fd);
  if (unlink(path) != 0) return -1;
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

DWORD ErrorFromErrno() {
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
      return 3;  // ERROR_PATH_NOT_FOUND
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

}  // namespace

extern "C" HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD,
                                     HANDLE) {
  if (name == nullptr || access != GENERIC_WRITE || disposition != CREATE_ALWAYS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  int fd = name[0] == '\0' ? -1 : CreateReplacing(name);
  if (fd < 0) {
    SetLastError(name[0] == '\0' ? 3 : ErrorFromErrno());
    TraceWrite(name, 0, false);
    return INVALID_HANDLE_VALUE;
  }
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->path = name;
  SetLastError(ERROR_SUCCESS);
  return belvo::kernel::AddObject(std::move(file));
}

extern "C" BOOL WINAPI WriteFile(HANDLE handle, LPCVOID data, DWORD count, LPDWORD written, LPOVERLAPPED) {
  if (written != nullptr) *written = 0;
  OpenFile* file = belvo::kernel::Find<OpenFile>(handle);
  if (file == nullptr || (data == nullptr && count > 0)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const char* bytes = static_cast<const char*>(data);
  DWORD done = 0;
  while (done < count) {
    ssize_t n = write(file->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      file->ok = false;
      file->bytes += done;
      if (written != nullptr) *written = done;
      SetLastError(ErrorFromErrno());
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  file->bytes += done;
  if (written != nullptr) *written = done;
  return TRUE;
}

extern "C" BOOL WINAPI CloseHandle(HANDLE handle) {
  std::unique_ptr<belvo::kernel::KernelObject> object = belvo::kernel::TakeObject(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (auto* file = dynamic_cast<OpenFile*>(object.get())) {
    bool closed = close(file->fd) == 0;
    file->fd = -1;
    TraceWrite(file->path, file->bytes, file->ok && closed);
  }
  return TRUE;
}

extern "C" BOOL WINAPI DeleteFileA(LPCSTR name) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat info;
  uint64_t bytes = lstat(name, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  bool ok = name[0] != '\0' && unlink(name) == 0;
  if (!ok) SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
  belvo::trace::Event("file").Str("op", "delete").Str("path", name).Uint("bytes", ok ? bytes : 0).Bool("ok", ok);
  return ok ? TRUE : FALSE;
}
