// Freed heap memory goes back to the kernel once the pictures stand still,
// and not between the steps of an animation.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "support/mapped_pages.h"
#include "user32/freed_pictures.h"
#include "user32/idle_work.h"

namespace {

#if defined(__GLIBC__)
TEST(FreedPictures, HeapHolesGoBackOnlyOnceThePicturesStandStill) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed memory its own way: glibc's trim has none of it";
#endif
  // 64-KiB blocks come from the heap, under glibc's mapping threshold; every
  // other one freed leaves holes that live blocks keep from merging, and the
  // last stays so that no hole joins the heap's free top.
  constexpr size_t kBlock = 64 * 1024;
  constexpr int kBlocks = 17;
  std::vector<void*> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    blocks.push_back(std::malloc(kBlock));
    std::memset(blocks.back(), 1, kBlock);
  }
  size_t whole = 0;
  for (int i = 1; i < kBlocks; i += 2) {
    whole += belvo::testing::MappedPages(blocks[i], kBlock).whole;
    std::free(blocks[i]);
  }
  // Only the addresses are looked up; nothing freed is read.
  auto resident = [&blocks] {
    size_t pages = 0;
    for (int i = 1; i < kBlocks; i += 2) pages += belvo::testing::MappedPages(blocks[i], kBlock).present;
    return pages;
  };
  const size_t holes = kBlocks / 2;
  ASSERT_GE(resident(), whole - holes) << "freed blocks are kept in memory to begin with";

  belvo::user32::GiveBackFreedPicturesSoon();
  belvo::user32::RunIdleWork();
  EXPECT_GE(resident(), whole - holes) << "trimmed right after a present, as if between two steps";

  std::this_thread::sleep_for(std::chrono::milliseconds(belvo::user32::kStillForMs + 50));
  belvo::user32::RunIdleWork();
  // A hole may keep the page that holds the allocator's own links.
  EXPECT_LE(resident(), holes) << "still in memory once the pictures stood still";

  for (int i = 0; i < kBlocks; i += 2) std::free(blocks[i]);
}
#endif

}  // namespace
