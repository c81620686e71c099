#include "core/display.h"

#include <cstdio>
#include <cstdlib>

namespace belvo {
namespace {
DisplayBackend* current_display = nullptr;
}

void SetDisplay(DisplayBackend* display) { current_display = display; }

bool HasDisplay() { return current_display != nullptr; }

DisplayBackend& CurrentDisplay() {
  if (current_display == nullptr) {
    std::fputs("belvo: the Win32 layer was used before a display was set\n", stderr);
    std::abort();
  }
  return *current_display;
}

}  // namespace belvo
