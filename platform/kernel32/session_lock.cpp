#include "kernel32/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "kernel32/private_dir.h"

namespace belvo::kernel {
namespace {

struct flock OneByte(short type, off_t byte) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = byte;
  range.l_len = 1;
  return range;
}

}  // namespace

SessionLock::SessionLock() {
  std::optional<std::string> dir = PrivateDirectory();
  if (!dir) return;
  int fd = open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // A creator holds the flock for a few system calls; a wait that runs out
  // means something else holds it, and the start goes on without it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
      close(fd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  fd_ = fd;
}

SessionLock::~SessionLock() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);  // a descriptor given out by Take shares the flock: it ends here
  close(fd_);
}

bool SessionLock::Taken(off_t byte) const {
  if (fd_ < 0) return false;
  struct flock range = OneByte(F_WRLCK, byte);  // a read lock held elsewhere stands in the way of a write lock
  return fcntl(fd_, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

int SessionLock::Take(off_t byte) {
  if (fd_ < 0) return -1;
  struct flock range = OneByte(F_RDLCK, byte);  // a directory opens for reading only
  if (fcntl(fd_, F_OFD_SETLK, &range) != 0) return -1;
  return fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

}  // namespace belvo::kernel
