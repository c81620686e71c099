// Locks that every copy of a session sees, whatever network namespace it
// runs in (abstract sockets belong to one), taken on the private directory
// itself, so no file is made: an exclusive flock lets one creator at a time
// decide about a name, and a read lock of an open file description
// (F_OFD_SETLK) on one byte of the directory marks a name as held until its
// holder closes the descriptor or ends.
#pragma once

#include <sys/types.h>

namespace belvo::kernel {

class SessionLock {
 public:
  // Waits at most two seconds for the directory's flock.
  SessionLock();
  ~SessionLock();
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

  // False when there is no private directory or the wait ran out: then
  // nothing is known across namespaces and creators may meet.
  bool held() const { return fd_ >= 0; }

  // Whether another open descriptor holds the byte.
  bool Taken(off_t byte) const;

  // Holds the byte; the descriptor returned keeps it until it is closed
  // (-1: not held).
  int Take(off_t byte);

 private:
  int fd_ = -1;
};

}  // namespace belvo::kernel
