/*
 * Holds window messages back until their moment and then passes them to PostMessageA. An entry
 * carries either a fixed time or a function that is asked again on each look. PostDueMessages
 * takes out what is due, while NextDelayedPostDue tells how far off the next one is. The list they
 * share has no lock, so the calls belong on one thread.
 */
#include "user32/delayed_posts.h"

#include <algorithm>
#include <vector>

namespace belvo::user32 {
namespace {

struct DelayedPost {
  DelayedPostId id;
  int64_t due;
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  std::function<void()> when_posted;
  std::function<int64_t()> due_when;  // instead of `due`, when set

  // False while a due time asked for is not known yet.
  bool Due(int64_t& at) const {
    // `at` is written even when the answer is false, so callers test the result before using it.
    at = due_when ? due_when() : due;
    return !due_when || at >= 0;
  }
};

std::vector<DelayedPost>& Waiting() {
  static auto* waiting = new std::vector<DelayedPost>();
  return *waiting;
}

DelayedPostId next_id = 1;

}  // namespace

DelayedPostId PostMessageAt(int64_t due_ms, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                            std::function<void()> when_posted) {
  DelayedPostId id = next_id++;
  Waiting().push_back({id, due_ms, window, message, wparam, lparam, std::move(when_posted), {}});
  return id;
}

DelayedPostId PostMessageWhen(std::function<int64_t()> due_ms, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              std::function<void()> when_posted) {
  DelayedPostId id = next_id++;
  // The -1 only fills `due`, which is not read while `due_when` is set.
  Waiting().push_back({id, -1, window, message, wparam, lparam, std::move(when_posted), std::move(due_ms)});
  return id;
}

bool CancelDelayedPost(DelayedPostId id) {
  auto& waiting = Waiting();
  auto it = std::find_if(waiting.begin(), waiting.end(), [&](const DelayedPost& p) { return p.id == id; });
  if (it == waiting.end()) return false;
  waiting.erase(it);
  return true;
}

void PostDueMessages(int64_t now) {
  auto& waiting = Waiting();
  for (;;) {
    auto due = waiting.end();
    int64_t earliest = 0;
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      int64_t at = 0;
      // A strict comparison leaves ties in the order they were asked for: at 100, entries due at
      // 90, 50 and 50 go out second, third, first. `due_when` runs inside this walk, so it must
      // not add or cancel posts.
      if (it->Due(at) && at <= now && (due == waiting.end() || at < earliest)) {
        due = it;
        earliest = at;
      }
    }
    if (due == waiting.end()) return;
    // Taken out of the list before `when_posted` runs, since that may add or cancel posts and so
    // move the entries. The search then starts over.
    DelayedPost post = std::move(*due);
    waiting.erase(due);
    if (post.when_posted) post.when_posted();
    PostMessageA(post.window, post.message, post.wparam, post.lparam);
  }
}

int64_t NextDelayedPostDue() {
  int64_t next = -1;
  for (const DelayedPost& p : Waiting()) {
    int64_t at = 0;
    if (p.Due(at) && (next < 0 || at < next)) next = at;
  }
  return next;
}

}  // namespace belvo::user32
