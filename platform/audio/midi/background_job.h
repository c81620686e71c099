// Work done once on a thread of its own: a SoundFont to load, a take to
// render. It starts when the card's thread is next idle, so that it never
// competes with a frame (loading makes the memory map busy, and the card's
// thread would wait on it), or at once when something waits for its result;
// one made on demand starts only when asked (Start, Wait).
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "user32/idle_work.h"

namespace belvo::midi {

template <typename T>
class BackgroundJob {
 public:
  static std::shared_ptr<BackgroundJob> Make(std::function<T()> work) {
    std::shared_ptr<BackgroundJob> job(new BackgroundJob(std::move(work)));
    WhenIdle(job);
    return job;
  }
  // One that starts only when it is first asked for.
  static std::shared_ptr<BackgroundJob> OnDemand(std::function<T()> work) {
    return std::shared_ptr<BackgroundJob>(new BackgroundJob(std::move(work)));
  }
  // Starts it when the card's thread is next idle.
  static void WhenIdle(const std::shared_ptr<BackgroundJob>& job) {
    user32::WhenIdle([weak = std::weak_ptr<BackgroundJob>(job)] {
      if (auto alive = weak.lock()) alive->Start();
    });
  }
  // One whose result is there already.
  static std::shared_ptr<BackgroundJob> Done(T value) {
    std::shared_ptr<BackgroundJob> job(new BackgroundJob(nullptr));
    std::call_once(job->once_, [] {});
    job->promise_.set_value(std::move(value));
    return job;
  }
  ~BackgroundJob() {
    if (thread_.joinable()) thread_.join();
  }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  void Start() {
    std::call_once(once_, [this] { thread_ = std::thread([this] { promise_.set_value(work_()); }); });
  }
  bool Finished() const { return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
  // Starts it if it has not started yet.
  const T& Wait() {
    Start();
    return result_.get();
  }

 private:
  explicit BackgroundJob(std::function<T()> work) : work_(std::move(work)), result_(promise_.get_future().share()) {}

  std::function<T()> work_;
  std::once_flag once_;
  std::promise<T> promise_;
  std::shared_future<T> result_;
  std::thread thread_;
};

}  // namespace belvo::midi
