// Named mutexes for a build that runs alone in its process and sees no other
// (the web): a name is held from its first creation until that handle is
// closed, and a second creator in the meantime gets ERROR_ALREADY_EXISTS
// with a handle, as on Windows; so does a creator whose name the claim
// beyond the process (mutex_claims.h) refuses. The desktop's, across
// processes, is mutex.cpp.
#include <memory>
#include <set>
#include <string>

#include "kernel32/kernel_objects.h"
#include "kernel32/mutex_claims.h"
#include "win32.h"

namespace {

std::set<std::string>& HeldNames() {
  static auto* names = new std::set<std::string>();  // lives until the process ends
  return *names;
}

belvo::kernel::MutexClaim claim_beyond = nullptr;

struct NamedMutex : belvo::kernel::KernelObject {
  std::string held;  // the name this handle holds; empty when it holds none
  ~NamedMutex() override {
    if (!held.empty()) HeldNames().erase(held);
  }
};

}  // namespace

extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
  auto mutex = std::make_unique<NamedMutex>();
  if (name != nullptr) {
    const bool free = !HeldNames().contains(name) && (claim_beyond == nullptr || claim_beyond(name));
    if (!free) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return belvo::kernel::AddObject(std::move(mutex));
    }
    HeldNames().insert(name);
    mutex->held = name;
  }
  SetLastError(ERROR_SUCCESS);
  return belvo::kernel::AddObject(std::move(mutex));
}

void belvo::kernel::SetMutexClaim(MutexClaim claim) { claim_beyond = claim; }
