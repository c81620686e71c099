// The pictures a window has shown lately, each with what the display made of
// it (its pixels in the display's layout, its shapes), so that a picture
// pushed again, like the heart's two beat frames, is not made again.
//
// A picture is found by its size, constant alpha, look, scale and a hash of
// its pixels, and then its bytes are compared: two pictures that share a
// hash are never taken for each other. The least recently shown picture
// gives way when the store holds too many pictures or too many bytes, so a
// growing bubble or a fading photo keeps only the last few; the newest
// always stays.
#pragma once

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
    std::vector<uint8_t> pixels;  // the pushed bytes, to tell pictures apart
    Kept kept;
    size_t bytes = 0;  // the pushed bytes and what `kept` holds, here or on the server
  };

  RecentPictures(size_t most_pictures, size_t most_bytes)
      : most_pictures_(most_pictures < 1 ? 1 : most_pictures), most_bytes_(most_bytes) {}

  // The picture's entry, now the most recent; nullptr when it is not held.
  Entry* Find(const PictureKey& key, const uint8_t* pixels) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (!(it->key == key) || (!it->pixels.empty() && std::memcmp(it->pixels.data(), pixels, it->pixels.size()) != 0))
        continue;
      entries_.splice(entries_.begin(), entries_, it);
      return &entries_.front();
    }
    return nullptr;
  }

  // Holds a new picture as the most recent (its `size` bytes are copied);
  // `kept_bytes` is what `kept` holds. `pushed_out` receives what the
  // pictures that gave way held. The entry stays where it is in memory
  // until it gives way.
  Entry& Add(const PictureKey& key, const uint8_t* pixels, size_t size, Kept kept, size_t kept_bytes,
             std::vector<Kept>& pushed_out) {
    entries_.push_front(Entry{key, std::vector<uint8_t>(pixels, pixels + size), std::move(kept), size + kept_bytes});
    bytes_ += size + kept_bytes;
    while (entries_.size() > most_pictures_ || (entries_.size() > 1 && bytes_ > most_bytes_)) {
      bytes_ -= entries_.back().bytes;
      pushed_out.push_back(std::move(entries_.back().kept));
      entries_.pop_back();
    }
    return entries_.front();
  }

  std::vector<Kept> Clear() {
    std::vector<Kept> all;
    for (Entry& entry : entries_) all.push_back(std::move(entry.kept));
    entries_.clear();
    bytes_ = 0;
    return all;
  }

  size_t size() const { return entries_.size(); }
  size_t bytes() const { return bytes_; }

 private:
  size_t most_pictures_;
  size_t most_bytes_;
  size_t bytes_ = 0;
  std::list<Entry> entries_;  // most recent first; entries never move in memory
};

}  // namespace belvo
