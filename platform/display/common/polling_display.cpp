/*
 * Wakes a sleeping poll() through an eventfd: Wake() adds one to its counter, and one read in
 * DrainWake() takes the whole sum.
 */
#include "display/common/polling_display.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace belvo {

PollingDisplay::PollingDisplay() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_fd_ < 0) std::perror("belvo3: eventfd");
}

PollingDisplay::~PollingDisplay() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

void PollingDisplay::Wake() {
  uint64_t one = 1;
  // A full counter (EAGAIN) is a wake already pending.
  if (wake_fd_ >= 0 && write(wake_fd_, &one, sizeof one) < 0 && errno != EAGAIN) std::perror("belvo3: eventfd");
}

void PollingDisplay::DrainWake() {
  uint64_t wakes = 0;
  // With nothing pending the non-blocking read gives EAGAIN at once instead of sleeping.
  if (read(wake_fd_, &wakes, sizeof wakes) < 0 && errno != EAGAIN) std::perror("belvo3: eventfd");
}

}  // namespace belvo
