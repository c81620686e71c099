// Zeroed pixel memory for bitmaps. A large block is mapped with its pages
// made present by the kernel in one call (already zero), rather than taken
// from malloc, cleared by memset and faulted in a page at a time: at the
// card's start that is most of what loading a bitmap costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace belvo::gdi {

class PixelMemoryRelease {
 public:
  PixelMemoryRelease() = default;
  PixelMemoryRelease(size_t size, bool mapped) : size_(size), mapped_(mapped) {}
  void operator()(uint8_t* memory) const;

 private:
  size_t size_ = 0;
  bool mapped_ = false;
};

using PixelMemory = std::unique_ptr<uint8_t[], PixelMemoryRelease>;

// `size` bytes, all zero; null when there is no memory for them.
PixelMemory ZeroedPixelMemory(size_t size);

// Anonymous mapped pages, page-aligned and zero, that large blocks are then
// cut from while they last, so their pages are present before a bitmap
// needs them. Made on another thread at the program's start; given once.
void AddPixelReserve(uint8_t* memory, size_t size);

// What a block of `size` bytes would take from the reserve: its whole pages
// when it is large enough to be mapped, else nothing (it comes from malloc).
size_t ReserveShare(size_t size);

// Unmaps what is left of the reserve: the first block that does not fit ends
// it, and so does a window shown (the start's bitmaps are made by then).
void EndPixelReserve();

}  // namespace belvo::gdi
