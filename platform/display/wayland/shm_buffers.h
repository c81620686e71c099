// A window's pixels in shared memory for the compositor: premultiplied
// ARGB8888 wl_shm buffers, two of them, so that a new picture is never
// written into a buffer the compositor still reads.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace belvo::wayland {

class ShmBuffer {
 public:
  // A buffer of `width` x `height` pixels, or nullptr when the memory cannot be had.
  static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, int width, int height);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  wl_buffer* buffer() const { return buffer_; }
  uint32_t* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Between an attach and the compositor's release.
  bool busy() const { return busy_; }
  void MarkAttached() { busy_ = true; }

 private:
  ShmBuffer() = default;
  static void OnRelease(void* data, wl_buffer* buffer);

  wl_buffer* buffer_ = nullptr;
  uint32_t* pixels_ = nullptr;
  size_t bytes_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool busy_ = false;
};

class ShmBuffers {
 public:
  explicit ShmBuffers(wl_shm* shm) : shm_(shm) {}
  // A buffer of this size the compositor does not hold, or nullptr when
  // both are held (the caller tries again once one is released) or memory
  // is short.
  ShmBuffer* Free(int width, int height);

 private:
  static constexpr size_t kBuffers = 2;
  wl_shm* shm_;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

}  // namespace belvo::wayland
