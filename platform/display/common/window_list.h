// A real display's windows, in the order the card made them: the order
// they stack in, the newest on top. Found by the card's handle, by the
// number the card gave them (an owner, in WindowFacts::owner_number) or by
// anything of the display's own (an X window, a surface).
//
// `W` is the display's window; it has `HWND handle() const` and
// `int number() const`.
#pragma once

#include <memory>
#include <vector>

#include "win32.h"

namespace belvo {

template <class W>
class WindowList {
 public:
  using Windows = std::vector<std::unique_ptr<W>>;

  // Takes the window as the newest.
  W& Add(std::unique_ptr<W> window) {
    windows_.push_back(std::move(window));
    return *windows_.back();
  }

  // Destroys the window of `window`; nothing when there is none.
  void Remove(HWND window) {
    std::erase_if(windows_, [&](const auto& each) { return each->handle() == window; });
  }

  // Destroys every window.
  void Clear() { windows_.clear(); }

  // The first window for which `match(const W&)` holds; nullptr when none does.
  template <class Match>
  W* FindIf(Match match) const {
    for (const auto& each : windows_)
      if (match(*each)) return each.get();
    return nullptr;
  }

  W* Find(HWND window) const {
    return FindIf([&](const W& each) { return each.handle() == window; });
  }

  // The window the card numbered `number`; nullptr for none (0 is no
  // window's number: no owner).
  W* Numbered(int number) const {
    return FindIf([&](const W& each) { return each.number() == number; });
  }

  // Oldest first.
  typename Windows::const_iterator begin() const { return windows_.begin(); }
  typename Windows::const_iterator end() const { return windows_.end(); }

 private:
  Windows windows_;
};

}  // namespace belvo
