// Where a named mutex lives: an abstract UNIX socket name made of the uid,
// the session (the runtime directory's name, else the temporary
// directory's) and the mutex's name, with the number of the derived name
// tried when another user holds the ones before.
#pragma once

#include <string>

namespace belvo::kernel {

inline constexpr int kMutexDerivedNames = 8;  // squatters on all of them leave the mutex failing

// The name without its leading zero byte.
std::string MutexSocketName(const std::string& mutex_name, int attempt);

}  // namespace belvo::kernel
