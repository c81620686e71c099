/*
 * Opens a library and looks up its functions, keeping only the first failure as the problem, so
 * ok() stays false after one missing name even when later ones are found.
 */
#include "core/run_time_library.h"

#include <dlfcn.h>

namespace belvo {

RunTimeLibrary::RunTimeLibrary(const char* soname) : soname_(soname) {
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    problem_ = why != nullptr ? why : soname_ + " does not load";
  }
}

void* RunTimeLibrary::Symbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr && problem_.empty()) problem_ = soname_ + " has no " + name;
  return symbol;
}

}  // namespace belvo
