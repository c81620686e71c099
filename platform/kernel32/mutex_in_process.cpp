// Named mutexes for a build that runs alone in its process and sees no other
// (the web): a name is held from its first creation until that handle is
// closed, and a second creator in the meantime gets ERROR_ALREADY_EXISTS
// with a handle, as on Windows. The desktop's, across processes, is mutex.cpp.
#include <memory>
#include <set>
#include <string>

#include "kernel32/kernel_objects.h"
#include "win32.h"

namespace {

std::set<std::string>& HeldNames() {
  static auto* names = new std::set<std::string>();  // lives until the process ends
  return *names;
}

struct NamedMutex : belvo::kernel::KernelObject {
  std::string held;  // the name this handle holds; empty when it holds none
  ~NamedMutex() override {
    if (!held.empty()) HeldNames().erase(held);
  }
};

}  // namespace

extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
  auto mutex = std::make_unique<NamedMutex>();
  if (name != nullptr && !HeldNames().insert(name).second) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return belvo::kernel::AddObject(std::move(mutex));
  }
  if (name != nullptr) mutex->held = name;
  SetLastError(ERROR_SUCCESS);
  return belvo::kernel::AddObject(std::move(mutex));
}
