/*
 * Renders stretches of a song into 16-bit samples on background jobs and keeps the results in a
 * map with a byte budget. A first Find for a stretch books the most it can need, drops finished
 * takes to make room, starts a job that runs RenderTake, and returns null. A later Find hands out
 * the result and replaces the booking with the real size. The entries and the use counter are
 * guarded by lock_, while stop_ reaches into a running render without it.
 */
#include "audio/midi/tune_take.h"

#include <algorithm>

#include "audio/midi/device_synth.h"
#include "audio/midi/midi_synth.h"
#include "audio/midi/midi_voice.h"

namespace belvo::midi {
namespace {

constexpr size_t kRenderSlice = 4096;

}  // namespace

std::shared_ptr<const TuneTake> RenderTake(const std::string& soundfont, std::shared_ptr<const MidiSong> song,
                                           uint64_t from, uint64_t to, const std::atomic<bool>& stop) {
  std::string problem;  // the device's own synthesizer tells it
  std::shared_ptr<MidiSynth> synth = MidiSynth::Create(soundfont, song->file(), problem);
  if (!synth) return nullptr;
  MidiVoice voice(DeviceSynth::Of(std::move(synth)), song, from, to, /*may_wait=*/true, /*echoes=*/nullptr);
  auto take = std::make_shared<TuneTake>();
  take->from_tick = from;
  take->to_tick = to;
  take->play_frames = voice.play_frames();
  take->samples.reserve(static_cast<size_t>(take->play_frames + MidiSynth::kLongestTail) * 2);
  std::vector<float> slice(kRenderSlice * 2);
  // The flag is looked at once per slice, so a stop waits for at most 4096 more frames.
  while (!stop.load(std::memory_order_relaxed)) {
    size_t got = voice.Render(slice.data(), kRenderSlice);
    for (size_t i = 0; i < 2 * got; ++i) take->samples.push_back(audio::ToSample16(slice[i]));
    // A short slice means the voice has ended, tail included, so the tail's real length need not
    // be known beforehand.
    if (got < kRenderSlice) return take;
  }
  return nullptr;
}

TakeStore::TakeStore(std::string soundfont, std::shared_ptr<const MidiSong> song, size_t budget_bytes,
                     std::function<void()> first)
    : soundfont_(std::move(soundfont)), song_(std::move(song)), budget_bytes_(budget_bytes), first_(std::move(first)) {}

TakeStore::~TakeStore() {
  // Set before the entries are cleared: clearing waits for a running render, which would otherwise
  // go on to its end.
  stop_ = true;
  std::lock_guard guard(lock_);
  entries_.clear();  // each waits for its thread, if it started
}

bool TakeStore::MakeRoomLocked(size_t bytes) {
  auto kept = [this] {
    size_t sum = 0;
    for (const auto& [key, entry] : entries_) sum += entry.bytes;
    return sum;
  };
  while (kept() + bytes > budget_bytes_) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      bool there = it->second.take->Finished();
      if (there && (oldest == entries_.end() || it->second.last_use < oldest->second.last_use)) oldest = it;
    }
    if (oldest == entries_.end()) return false;  // what is kept is still being rendered
    entries_.erase(oldest);
  }
  return true;
}

std::shared_ptr<const TuneTake> TakeStore::Find(uint64_t from, uint64_t to, bool wait, bool render) {
  std::shared_ptr<BackgroundJob<std::shared_ptr<const TuneTake>>> take;
  {
    std::lock_guard guard(lock_);
    const Key key{from, to};
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      if (!render) return nullptr;
      const int64_t frames = song_->tempo().FramesBetween(from, to, audio::kMixRate) + MidiSynth::kLongestTail;
      const size_t bytes = static_cast<size_t>(frames) * 2 * sizeof(int16_t);
      // The size is tested first, as MakeRoomLocked would drop every finished take before giving
      // up on one that can never fit.
      if (bytes > budget_bytes_ || !MakeRoomLocked(bytes)) return nullptr;
      Entry entry;
      entry.bytes = bytes;
      entry.take = BackgroundJob<std::shared_ptr<const TuneTake>>::Make([this, from, to] {
        if (first_) first_();
        return RenderTake(soundfont_, song_, from, to, stop_);
      });
      entries_.emplace(key, std::move(entry));
      return nullptr;  // this play is synthesized while its take is rendered
    }
    it->second.last_use = ++uses_;
    // Holding the job by its own pointer lets the wait below run without the lock, even if the
    // entry is dropped meanwhile.
    take = it->second.take;
  }
  if (!wait && !take->Finished()) return nullptr;
  std::shared_ptr<const TuneTake> ready = take->Wait();
  // A null result leaves its entry in place, so a failed render is not started again while the
  // entry stays.
  if (ready) {
    std::lock_guard guard(lock_);
    auto it = entries_.find(Key{from, to});
    if (it != entries_.end()) it->second.bytes = ready->samples.size() * sizeof(int16_t);
  }
  return ready;
}

size_t TakeStore::KeptBytes() {
  std::lock_guard guard(lock_);
  size_t sum = 0;
  for (auto& [key, entry] : entries_) {
    if (!entry.take->Finished()) continue;
    if (const auto& take = entry.take->Wait()) sum += take->samples.size() * sizeof(int16_t);
  }
  return sum;
}

}  // namespace belvo::midi
