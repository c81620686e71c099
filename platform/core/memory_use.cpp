#include "core/memory_use.h"

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace belvo {

void KeepMemoryShort() {
#if defined(__GLIBC__)
  constexpr int kOwnMapping = 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kOwnMapping);
  mallopt(M_TRIM_THRESHOLD, kOwnMapping);
  mallopt(M_ARENA_MAX, 2);
#endif
}

void GiveBackFreeHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

namespace {

// Only pages wholly inside `bytes`: the ones it shares with what lies
// beside it (a heap block's header, say) stay.
void DropWholePages(std::span<const uint8_t> bytes) {
#if !defined(__EMSCRIPTEN__)
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = (reinterpret_cast<uintptr_t>(bytes.data()) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes.data()) + bytes.size()) / page * page;
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
#else
  (void)bytes;
#endif
}

}  // namespace

void DropReadOnlyPages(std::span<const uint8_t> bytes) { DropWholePages(bytes); }

void LetPagesGo(std::span<const uint8_t> bytes) { DropWholePages(bytes); }

}  // namespace belvo
