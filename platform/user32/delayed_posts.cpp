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
  Waiting().push_back({id, due_ms, window, message, wparam, lparam, std::move(when_posted)});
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
    auto due = std::min_element(waiting.begin(), waiting.end(), [](const DelayedPost& a, const DelayedPost& b) {
      return a.due != b.due ? a.due < b.due : a.id < b.id;
    });
    if (due == waiting.end() || due->due > now) return;
    DelayedPost post = std::move(*due);
    waiting.erase(due);
    if (post.when_posted) post.when_posted();
    PostMessageA(post.window, post.message, post.wparam, post.lparam);
  }
}

int64_t NextDelayedPostDue() {
  int64_t next = -1;
  for (const DelayedPost& p : Waiting())
    if (next < 0 || p.due < next) next = p.due;
  return next;
}

}  // namespace belvo::user32
