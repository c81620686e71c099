// Named mutexes beyond the process, for the web build (mutex_in_process.cpp):
// a start-up that can see other holders (the page: the browser's other tabs,
// through Web Locks) sets a claim, which CreateMutexA asks once a name is
// free within the process. A name refused there is held elsewhere.
#pragma once

namespace belvo::kernel {

// True when `name` was free beyond the process and is now held for it, until
// the process ends.
using MutexClaim = bool (*)(const char* name);

// nullptr (the default): the process alone decides.
void SetMutexClaim(MutexClaim claim);

}  // namespace belvo::kernel
