#include "gdi32/pixel_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace belvo::gdi {
namespace {

// Below this a block comes from malloc's heap, where small bitmaps (the
// stock 1 x 1, glyph canvases) are cheap to reuse.
constexpr size_t kMappedFrom = 64 * 1024;

// Pages made present ahead (AddPixelReserve): the next free byte and the end.
// Blocks are cut from the front, each page-aligned, and never handed out
// twice, so they are still zero; each is unmapped on its own when freed.
std::atomic<uintptr_t> reserve_next{0};
std::atomic<uintptr_t> reserve_end{0};

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

size_t WholePages(size_t size) { return (size + PageSize() - 1) / PageSize() * PageSize(); }

uint8_t* FromReserve(size_t size) {
  const uintptr_t end = reserve_end.load(std::memory_order_acquire);
  uintptr_t next = reserve_next.load(std::memory_order_acquire);
  const size_t whole = WholePages(size);
  while (next != 0 && next + whole <= end) {
    if (reserve_next.compare_exchange_weak(next, next + whole, std::memory_order_acq_rel))
      return reinterpret_cast<uint8_t*>(next);
  }
  EndPixelReserve();  // the first block that does not fit ends it
  return nullptr;
}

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
    if (uint8_t* reserved = FromReserve(size)) return PixelMemory(reserved, PixelMemoryRelease(WholePages(size), true));
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped != MAP_FAILED) return PixelMemory(static_cast<uint8_t*>(mapped), PixelMemoryRelease(size, true));
  }
#endif
  // calloc skips the clearing of memory that comes fresh from the system.
  return PixelMemory(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)), PixelMemoryRelease(size, false));
}

size_t ReserveShare(size_t size) { return size >= kMappedFrom ? WholePages(size) : 0; }

void AddPixelReserve(uint8_t* memory, size_t size) {
  reserve_end.store(reinterpret_cast<uintptr_t>(memory) + size, std::memory_order_release);
  reserve_next.store(reinterpret_cast<uintptr_t>(memory), std::memory_order_release);
}

// What is left goes back to the system instead of staying resident unused.
void EndPixelReserve() {
  const uintptr_t end = reserve_end.load(std::memory_order_acquire);
  uintptr_t next = reserve_next.load(std::memory_order_acquire);
  while (next != 0 && next < end) {
    if (reserve_next.compare_exchange_weak(next, end, std::memory_order_acq_rel)) {
      munmap(reinterpret_cast<void*>(next), end - next);
      return;
    }
  }
}

}  // namespace belvo::gdi
