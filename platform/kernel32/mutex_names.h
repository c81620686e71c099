// Where a named mutex lives: an abstract UNIX socket name made of the uid,
// the session (private_dir.h) and the mutex's name, with the number of the
// derived name tried when another user holds the ones before; and the byte
// of the session lock (session_lock.h) that marks it held.
#pragma once

#include <sys/types.h>

#include <string>

namespace belvo::kernel {

inline constexpr int kMutexDerivedNames = 8;  // squatters on all of them leave the mutex failing

// The name without its leading zero byte.
std::string MutexSocketName(const std::string& mutex_name, int attempt);

// The byte of the session lock that a holder of the mutex holds, the same
// from every namespace of the session.
off_t MutexMarkByte(const std::string& mutex_name);

}  // namespace belvo::kernel
