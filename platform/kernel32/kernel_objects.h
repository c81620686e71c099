// Kernel handles: open files and named mutexes, each behind a number.
#pragma once

#include <memory>
#include <string>

#include "win32.h"

namespace belvo::kernel {

struct KernelObject {
  virtual ~KernelObject() = default;
};

// Takes ownership and returns the new handle (never 0 or INVALID_HANDLE_VALUE).
HANDLE AddObject(std::unique_ptr<KernelObject> object);
// The live object behind a handle, or nullptr.
KernelObject* FindObject(HANDLE handle);
// Removes and returns the object, or nullptr if the handle is not open.
std::unique_ptr<KernelObject> TakeObject(HANDLE handle);

template <typename T>
T* Find(HANDLE handle) {
  return dynamic_cast<T*>(FindObject(handle));
}

}  // namespace belvo::kernel
