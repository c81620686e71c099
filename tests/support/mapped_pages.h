// Which of a range's pages are in this process's memory, from the present
// bit of /proc/self/pagemap: what madvise and malloc_trim take away.
#pragma once

#include <cstddef>
#include <cstdint>

namespace belvo::testing {

struct PageCount {
  size_t present = 0;  // mapped into this process
  size_t whole = 0;    // pages wholly inside the range
};

PageCount MappedPages(const void* data, size_t size);

}  // namespace belvo::testing
