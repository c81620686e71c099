// The pictures a window has shown lately, each with what the display made of
// it (its pixels in the display's layout, its shapes), so that a picture
// pushed again, like the heart's two beat frames, is not made again.
//
// A picture is found by its size, constant alpha, look, scale and a hash of
// its pixels, and then its bytes are compared: two pictures that share a
// hash are never taken for each other. The pushed bytes are copied, but for
// a `Kept` that has `PushedBytes()`: none when what it holds has them
// already, or when the picture shows the same whatever they were (at a
// constant alpha of 0 it shows nothing), and then two pictures of one key
// are the same. Such an entry's `Pushed()` is null. The least recently shown picture
// gives way when the store holds too many pictures or too many bytes; the
// newest always stays.
//
// `Show` keeps only the pictures that come back: a picture whose key was
// among the last few shown is kept as `Add` keeps it; any other one (a step
// of a growing bubble, a fade step of the photo with its own constant alpha)
// is held only while it is the one on screen, and let go when the next one
// comes. Only its key is remembered, a few bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "core/display.h"
#include "display/common/window_pixels.h"

namespace belvo {

// A fast hash of a picture's bytes (not a cryptographic one).
uint64_t HashPixels(const uint8_t* bytes, size_t size);

struct PictureKey {
  int width = 0;
  int height = 0;
  uint8_t constant_alpha = 255;
  Look look = Look::kBlended;
  double scale = 1.0;
  uint64_t hash = 0;
  bool operator==(const PictureKey&) const = default;
};

PictureKey KeyOf(const PushedPicture& picture, Look look, double scale);
size_t PictureBytes(const PushedPicture& picture);

// `Kept` is what the display holds for one picture; what the pictures that
// give way held comes back from Add and Clear for the display to free.
template <typename Kept>
class RecentPictures {
 public:
  struct Entry {
    PictureKey key;
    std::vector<uint8_t> pixels;  // a copy of the pushed bytes, to tell pictures apart, when `kept` has none
    Kept kept;
    size_t bytes = 0;  // the copied bytes and what `kept` holds, here or on the server

    // The pushed bytes; null when they do not matter (see above).
    const uint8_t* Pushed() const {
      if (!pixels.empty()) return pixels.data();
      if constexpr (requires(const Kept& held) { held.PushedBytes(); }) return kept.PushedBytes();
      return nullptr;
    }
  };

  RecentPictures(size_t most_pictures, size_t most_bytes)
      : most_pictures_(most_pictures < 1 ? 1 : most_pictures), most_bytes_(most_bytes) {}

  // The picture's entry, now the most recent; nullptr when it is not held.
  // The picture on screen that was held only while shown is kept from here
  // on: it came back. Nothing gives way here, so nothing needs freeing.
  Entry* Find(const PictureKey& key, const uint8_t* pixels) {
    if (!passing_.empty() && Same(passing_.front(), key, pixels)) {
      // The node stays where it is in memory; what gives way to it goes at the next `Show`.
      entries_.splice(entries_.begin(), passing_);
      bytes_ += entries_.front().bytes;
      return &entries_.front();
    }
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (!Same(*it, key, pixels)) continue;
      entries_.splice(entries_.begin(), entries_, it);
      return &entries_.front();
    }
    return nullptr;
  }

  // Lets the picture held only while shown go before the next one is made,
  // for a display whose window keeps showing it without what it held (the
  // X server has the window's pixels): the two are then never held at once.
  void LetPassingGo(std::vector<Kept>& pushed_out) {
    for (Entry& entry : passing_) pushed_out.push_back(std::move(entry.kept));
    passing_.clear();
  }

  // Holds a picture that `Find` did not find: kept when its key was among
  // the last shown, else held only until the next one is shown. Either way
  // `pushed_out` receives what the pictures that gave way held.
  Entry& Show(const PictureKey& key, const uint8_t* pixels, size_t size, Kept kept, size_t kept_bytes,
              std::vector<Kept>& pushed_out) {
    GiveWay(pushed_out);
    bool came_back = Remember(key);
    for (Entry& entry : passing_) pushed_out.push_back(std::move(entry.kept));
    passing_.clear();
    if (came_back) return Add(key, pixels, size, std::move(kept), kept_bytes, pushed_out);
    passing_.push_front(Held(key, pixels, size, std::move(kept), kept_bytes));
    return passing_.front();
  }

  // Holds a new picture as the most recent (its `size` bytes are copied
  // unless they need not be, see above); `kept_bytes` is what `kept` holds.
  // `pushed_out` receives what the pictures that gave way held. The entry
  // stays where it is in memory until it gives way.
  Entry& Add(const PictureKey& key, const uint8_t* pixels, size_t size, Kept kept, size_t kept_bytes,
             std::vector<Kept>& pushed_out) {
    entries_.push_front(Held(key, pixels, size, std::move(kept), kept_bytes));
    bytes_ += entries_.front().bytes;
    GiveWay(pushed_out);
    return entries_.front();
  }

  std::vector<Kept> Clear() {
    std::vector<Kept> all;
    for (Entry& entry : entries_) all.push_back(std::move(entry.kept));
    for (Entry& entry : passing_) all.push_back(std::move(entry.kept));
    entries_.clear();
    passing_.clear();
    bytes_ = 0;
    return all;
  }

  // The kept pictures: the one held only while shown is not counted.
  size_t size() const { return entries_.size(); }
  size_t bytes() const { return bytes_; }

 private:
  // How many of the last shown keys are remembered: the heart's two frames
  // come back every other picture.
  static constexpr size_t kRememberedKeys = 4;

  static Entry Held(const PictureKey& key, const uint8_t* pixels, size_t size, Kept kept, size_t kept_bytes) {
    bool copied = true;
    if constexpr (requires(const Kept& held) { held.PushedBytes(); })
      copied = key.constant_alpha != 0 && kept.PushedBytes() == nullptr;
    if (!copied) return Entry{key, {}, std::move(kept), kept_bytes};
    return Entry{key, std::vector<uint8_t>(pixels, pixels + size), std::move(kept), size + kept_bytes};
  }

  static bool Same(const Entry& entry, const PictureKey& key, const uint8_t* pixels) {
    if (!(entry.key == key)) return false;
    const uint8_t* pushed = entry.Pushed();
    return pushed == nullptr ||
           std::memcmp(pushed, pixels, static_cast<size_t>(std::max(key.width, 0)) * std::max(key.height, 0) * 4) == 0;
  }

  void GiveWay(std::vector<Kept>& pushed_out) {
    while (entries_.size() > most_pictures_ || (entries_.size() > 1 && bytes_ > most_bytes_)) {
      bytes_ -= entries_.back().bytes;
      pushed_out.push_back(std::move(entries_.back().kept));
      entries_.pop_back();
    }
  }

  // True when the key was among the remembered ones; the key is remembered
  // as the newest either way. A shared hash only keeps a picture that did
  // not come back: `Find` still compares the bytes.
  bool Remember(const PictureKey& key) {
    bool seen = false;
    for (size_t i = 0; i < remembered_count_; ++i) seen = seen || remembered_[i] == key;
    remembered_[next_remembered_] = key;
    next_remembered_ = (next_remembered_ + 1) % kRememberedKeys;
    if (remembered_count_ < kRememberedKeys) ++remembered_count_;
    return seen;
  }

  size_t most_pictures_;
  size_t most_bytes_;
  size_t bytes_ = 0;
  std::list<Entry> entries_;  // most recent first; entries never move in memory
  std::list<Entry> passing_;  // at most the picture on screen that is not kept
  PictureKey remembered_[kRememberedKeys];
  size_t remembered_count_ = 0;
  size_t next_remembered_ = 0;
};

}  // namespace belvo
