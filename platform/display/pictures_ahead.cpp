#include "display/pictures_ahead.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/mman.h>

#include "formats/jpeg_info.h"
#include "formats/jpeg_reader.h"
#include "gdi32/pixel_memory.h"
#include "formats/res_file.h"
#include "kernel32/module_resources.h"
#include "oleaut32/decoded_ahead.h"

namespace belvo {
namespace {

struct Ahead {
  formats::ByteSpan bytes;  // inside the executable's resources
  std::shared_future<void> done;
  formats::JpegResult result = formats::JpegResult::kBadData;
  formats::DecodedJpeg decoded;
  bool taken = false;
};

// Never freed: a decoding thread may still run when the program ends (or
// when a later call replaces the list), and nothing it writes is destroyed
// under it.
std::vector<Ahead>* pictures = nullptr;
std::mutex* taking = nullptr;

bool IsJpeg(formats::ByteSpan data) { return data.size() > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

std::optional<formats::DecodedJpeg> TakeAhead(std::span<const uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(*taking);
  for (Ahead& ahead : *pictures) {
    if (ahead.taken || ahead.bytes.size() != bytes.size() ||
        !std::equal(bytes.begin(), bytes.end(), ahead.bytes.begin()))
      continue;
    ahead.done.wait();
    ahead.taken = true;
    // Decoded and compared: the layer reads the stored bytes no more.
    res::CopiedOut(ahead.bytes);
    if (ahead.result != formats::JpegResult::kOk) return std::nullopt;
    return std::move(ahead.decoded);
  }
  return std::nullopt;
}

// What the bitmaps of the start may take: each bitmap resource twice as it is
// stored (a copy to keep and one to draw on), and each photo twice at four
// bytes a pixel (the bitmap it is drawn into and the copy of its mask). Only
// blocks that are mapped (64 KiB or more) count; what the start leaves is
// unmapped when its first window is shown (gdi32/pixel_memory.h).
size_t StartPictureBytes(const std::vector<formats::ResItem>& items) {
  constexpr uint16_t kBitmapType = 2;
  size_t total = 0;
  auto add = [&total](size_t bytes) { total += gdi::ReserveShare(bytes); };
  for (const formats::ResItem& item : items) {
    if (item.type.IsNumber() && item.type.number == kBitmapType) {
      add(item.data.size());
      add(item.data.size());
    } else if (IsJpeg(item.data)) {
      if (std::optional<formats::JpegInfo> info = formats::ReadJpegInfo(item.data)) {
        const size_t photo = static_cast<size_t>(info->width) * info->height * 4;
        add(photo);
        add(photo);
      }
    }
  }
  return total;
}

// The reserve is mapped and handed over at once; its pages are then made
// present on a thread of their own, a quarter of a megabyte at a time, so the
// process's memory map is never held long by it (the display's and the
// card's own allocations wait on that lock). A page the card writes before
// the thread reaches it simply faults in as it would have anyway.
void ReservePictureMemoryAhead(size_t bytes) {
  if (bytes == 0) return;
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return;
  gdi::AddPixelReserve(static_cast<uint8_t*>(mapped), bytes);
#ifdef MADV_POPULATE_WRITE
  std::thread([start = static_cast<uint8_t*>(mapped), bytes] {
    constexpr size_t kStep = 256 * 1024;
    for (size_t at = 0; at < bytes; at += kStep) {
      // Fails harmlessly on pages the start has already given back.
      madvise(start + at, std::min(kStep, bytes - at), MADV_POPULATE_WRITE);
    }
  }).detach();
#endif
}

}  // namespace

void DecodeResourcePicturesAhead(formats::ByteSpan res) {
  std::optional<std::vector<formats::ResItem>> items = formats::ReadResFile(res);
  if (!items) return;
  ReservePictureMemoryAhead(StartPictureBytes(*items));
  if (taking == nullptr) taking = new std::mutex();
  std::lock_guard<std::mutex> lock(*taking);
  pictures = new std::vector<Ahead>();
  std::vector<std::promise<void>> finished;
  for (const formats::ResItem& item : *items) {
    if (!IsJpeg(item.data)) continue;
    finished.emplace_back();
    Ahead& ahead = pictures->emplace_back();
    ahead.bytes = item.data;
    ahead.done = finished.back().get_future().share();
  }
  if (pictures->empty()) return;
  // Each entry's result is written before its promise is kept; the lookup
  // reads it only after waiting on that promise.
  std::thread([list = pictures, finished = std::move(finished)]() mutable {
    for (size_t i = 0; i < list->size(); ++i) {
      Ahead& ahead = (*list)[i];
      ahead.result = formats::DecodeJpeg(ahead.bytes, ahead.decoded);
      finished[i].set_value();
    }
  }).detach();
  oleaut32::SetDecodedAheadLookup(TakeAhead);
}

void DecodeResourcePicturesAhead() { DecodeResourcePicturesAhead({belvo_module_res.data, belvo_module_res.size}); }

}  // namespace belvo
