/*
 * Rounds a byte range inward to whole pages, then reads one 8-byte pagemap entry per page and
 * counts those whose top bit is set.
 */
#include "support/mapped_pages.h"

#include <fcntl.h>
#include <unistd.h>

namespace belvo::testing {

PageCount MappedPages(const void* data, size_t size) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + page - 1) / page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) / page;
  PageCount count;
  // A short range may hold no whole page: 100 bytes at 4096 + 10 give first 2, end 1.
  if (end <= first) return count;
  count.whole = end - first;
  const int map = open("/proc/self/pagemap", O_RDONLY);
  if (map < 0) return count;
  for (uintptr_t p = first; p < end; ++p) {
    uint64_t entry = 0;
    if (pread(map, &entry, sizeof entry, static_cast<off_t>(p * sizeof entry)) == sizeof entry && (entry >> 63) != 0)
      ++count.present;
  }
  close(map);
  return count;
}

}  // namespace belvo::testing
