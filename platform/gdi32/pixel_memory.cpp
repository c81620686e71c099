#include "gdi32/pixel_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace belvo::gdi {
namespace {

// Below this a block comes from malloc's heap, where small bitmaps (the
// stock 1 x 1, glyph canvases) are cheap to reuse.
constexpr size_t kMappedFrom = 64 * 1024;

}  // namespace

void PixelMemoryRelease::operator()(uint8_t* memory) const {
  if (memory == nullptr) return;
  if (mapped_) {
    munmap(memory, size_);
  } else {
    std::free(memory);
  }
}

PixelMemory ZeroedPixelMemory(size_t size) {
#ifdef MAP_POPULATE
  if (size >= kMappedFrom) {
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped != MAP_FAILED) return PixelMemory(static_cast<uint8_t*>(mapped), PixelMemoryRelease(size, true));
  }
#endif
  // calloc skips the clearing of memory that comes fresh from the system.
  return PixelMemory(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)), PixelMemoryRelease(size, false));
}

}  // namespace belvo::gdi
