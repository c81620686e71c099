/*
 * Allocates one pixel buffer as an anonymous memory file, mapped here and shared with the
 * compositor through a wl_shm pool. Make builds it whole or returns nullptr, and OnRelease clears
 * the busy mark that MarkAttached sets.
 */
#include "display/wayland/wayland_shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace belvo::wayland {

std::unique_ptr<ShmBuffer> ShmBuffer::Make(wl_shm* shm, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  std::unique_ptr<ShmBuffer> made(new ShmBuffer());
  made->width_ = width;
  made->height_ = height;
  // Four bytes per pixel, widened to size_t before multiplying: 223 x 200 takes 178400 bytes.
  made->bytes_ = static_cast<size_t>(width) * height * 4;
  int fd = memfd_create("belvo3-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(made->bytes_)) < 0) {
    std::perror("belvo3: shared memory for a window");
    if (fd >= 0) close(fd);
    return nullptr;
  }
  void* memory = mmap(nullptr, made->bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    std::perror("belvo3: shared memory for a window");
    close(fd);
    return nullptr;
  }
  made->pixels_ = static_cast<uint32_t*>(memory);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(made->bytes_));
  made->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);  // the buffer keeps the memory
  // The mapping outlives the descriptor, and libwayland has duplicated it for sending.
  close(fd);
  static const wl_buffer_listener listener = {OnRelease};
  // The listener holds the object's raw address, which stays the same when the unique_ptr is
  // moved.
  wl_buffer_add_listener(made->buffer_, &listener, made.get());
  return made;
}

ShmBuffer::~ShmBuffer() {
  if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
  if (pixels_ != nullptr) munmap(pixels_, bytes_);
}

void ShmBuffer::OnRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy_ = false; }

}  // namespace belvo::wayland
