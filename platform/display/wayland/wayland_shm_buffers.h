// A window's pixels in shared memory for the compositor: premultiplied
// ARGB8888 wl_shm buffers. Each distinct picture a window keeps has its own
// buffer, written once; a buffer no picture holds any more is written again
// for a new picture only after the compositor has released it.
#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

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
  size_t bytes() const { return bytes_; }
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

// Buffers that no picture holds any more, to be written again. Only one the
// compositor has released is handed out. Beyond `most` the oldest is
// destroyed, which the protocol allows even while the compositor still
// reads it, since its memory is never written again.
template <typename Buffer>
class SpareBuffers {
 public:
  explicit SpareBuffers(size_t most) : most_(most) {}

  // A released spare of this size, or nullptr.
  std::unique_ptr<Buffer> Take(int width, int height) {
    for (auto it = spares_.begin(); it != spares_.end(); ++it) {
      if ((*it)->busy() || (*it)->width() != width || (*it)->height() != height) continue;
      std::unique_ptr<Buffer> taken = std::move(*it);
      spares_.erase(it);
      return taken;
    }
    return nullptr;
  }

  void GiveBack(std::unique_ptr<Buffer> buffer) {
    if (buffer == nullptr) return;
    spares_.push_back(std::move(buffer));
    while (spares_.size() > most_) spares_.pop_front();
  }

  size_t size() const { return spares_.size(); }

 private:
  size_t most_;
  std::deque<std::unique_ptr<Buffer>> spares_;  // oldest first
};

}  // namespace belvo::wayland
