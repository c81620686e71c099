// The card's clock for a sound device in a test: milliseconds from
// `start_ms` on the steady clock, and a count of the wakes the device sends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "audio/output.h"

class TestClock {
 public:
  explicit TestClock(int64_t start_ms = 0) : start_ms_(start_ms) {}
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  int64_t NowMs() const {
    auto elapsed = std::chrono::steady_clock::now() - made_;
    return start_ms_ + std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  }
  int wakes() const { return wakes_.load(); }

  // What an output is made with; this clock must outlive the output.
  belvo::audio::Clock clock() {
    return {[this] { return NowMs(); }, [this] { ++wakes_; }};
  }

 private:
  const int64_t start_ms_;
  const std::chrono::steady_clock::time_point made_ = std::chrono::steady_clock::now();
  std::atomic<int> wakes_{0};
};
