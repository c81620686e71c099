#include "oleaut32/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace belvo::oleaut32 {
namespace {

FileResult FromOpenErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return FileResult::kNotFound;
    case EACCES:
    case EPERM:
      return FileResult::kDenied;
    case ENOMEM:
      return FileResult::kOutOfMemory;
    default:
      return FileResult::kReadError;
  }
}

// Reads to the end, whatever the size was when it was looked at. One byte
// more than expected, so the end shows without growing the buffer.
FileResult ReadAll(int fd, size_t expected, std::vector<uint8_t>& bytes) {
  bytes.resize(expected + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > kMaxFileBytes) return FileResult::kTooLarge;
      bytes.resize(std::max<size_t>(bytes.size() * 2, 4096));
    }
    ssize_t n = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileResult::kReadError;
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  if (filled > kMaxFileBytes) return FileResult::kTooLarge;
  bytes.resize(filled);
  return FileResult::kOk;
}

}  // namespace

FileResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FromOpenErrno(errno);
  FileResult result = FileResult::kOk;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    result = FileResult::kReadError;
  } else if (!S_ISREG(info.st_mode)) {
    result = FileResult::kNotAFile;
  } else if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
    result = FileResult::kTooLarge;
  } else {
    try {
      result = ReadAll(fd, static_cast<size_t>(info.st_size), bytes);
    } catch (const std::bad_alloc&) {
      result = FileResult::kOutOfMemory;
    }
  }
  close(fd);
  if (result != FileResult::kOk) bytes = {};
  return result;
}

}  // namespace belvo::oleaut32
