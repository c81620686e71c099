#include "audio/midi/built_takes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "audio/midi/background_job.h"
#include "audio/notices.h"
#include "core/memory_use.h"
#include "formats/packed_takes.h"

namespace belvo::midi {
namespace {

// Set before main, read when a device opens on the card's thread.
std::span<const uint8_t>& BuiltBytes() {
  static std::span<const uint8_t> bytes;
  return bytes;
}

bool& BuiltBytesInProgramFile() {
  static bool in_file = false;
  return in_file;
}

// A take ends in its tail's last second or so of exact silence, once the
// reverb has died below the 16 bits: its whole pages of zeros are given
// back, and read as the same zeros should a voice reach them.
void LetSilentPagesGo(const std::vector<int16_t>& samples) {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
  const size_t size = samples.size() * sizeof(int16_t);
  const auto address = reinterpret_cast<uintptr_t>(bytes);
  size_t at = (page - address % page) % page;  // the first whole page
  size_t run = at;                             // where the run of silent pages began
  for (; at + page <= size; at += page) {
    const uint8_t* in = bytes + at;
    if (std::all_of(in, in + page, [](uint8_t b) { return b == 0; })) continue;
    if (at > run) LetPagesGo(std::span<const uint8_t>(bytes + run, at - run));
    run = at + page;
  }
  if (at > run) LetPagesGo(std::span<const uint8_t>(bytes + run, at - run));
}

std::shared_ptr<const TuneTake> Decode(const formats::PackedTake& packed) {
  std::string why;
  // Each take is decoded once while it is held: its packed stream, read
  // through, need not stay resident beside what it becomes.
  std::function<void(std::span<const uint8_t>)> let_go;
  if (BuiltBytesInProgramFile()) let_go = [](std::span<const uint8_t> read) { DropReadOnlyPages(read); };
  std::optional<std::vector<int16_t>> samples = formats::DecodePackedTake(packed, &why, let_go);
  if (!samples) {
    audio::TellOnce(audio::SoundProblem::kNoTakes, "a take of the tune does not decode (" + why + "); it is silent");
    return nullptr;
  }
  auto take = std::make_shared<TuneTake>();
  take->from_tick = packed.from_tick;
  take->to_tick = packed.to_tick;
  take->play_frames = packed.play_frames;
  take->samples = std::move(*samples);
  LetSilentPagesGo(take->samples);
  return take;
}

// A packed take, decoded on a thread of its own once the card's thread is
// idle after its span is played (decoding the loop's take takes some 40 ms,
// which no frame waits for), and dropped once no voice plays it and nothing
// of it rings.
class DecodedTake : public TakeSource {
 public:
  explicit DecodedTake(formats::PackedTake packed) : packed_(packed) {}

  void Prepare() override {
    std::lock_guard guard(lock_);
    if (HadWhole() || decoding_) return;
    decoding_ = BackgroundJob<std::shared_ptr<const TuneTake>>::Make([packed = packed_] { return Decode(packed); });
  }

  std::shared_ptr<const TuneTake> Have(bool wait, bool& pending) override {
    bool lets_go = false;
    return Had(wait, pending, false, lets_go);
  }
  std::shared_ptr<const TuneTake> HaveForOnePlay(bool wait, bool& pending, bool& lets_go) override {
    return Had(wait, pending, true, lets_go);
  }

 private:
  // The take held now, whole: not one that a play lets go of.
  std::shared_ptr<const TuneTake> HadWhole() const {
    std::shared_ptr<const TuneTake> take = had_.lock();
    return take && take.get() != let_go_ ? take : nullptr;
  }

  // A take decoded for the play that asks is its alone: it may let go of it.
  std::shared_ptr<const TuneTake> Had(bool wait, bool& pending, bool once, bool& lets_go) {
    std::shared_ptr<BackgroundJob<std::shared_ptr<const TuneTake>>> job;
    lets_go = false;
    {
      std::lock_guard guard(lock_);
      pending = false;
      if (std::shared_ptr<const TuneTake> take = HadWhole()) return take;
      if (!decoding_)
        decoding_ =
            BackgroundJob<std::shared_ptr<const TuneTake>>::OnDemand([packed = packed_] { return Decode(packed); });
      job = decoding_;
    }
    if (!wait && !job->Finished()) {
      job->Start();  // asked for by a voice that plays now
      pending = true;
      return nullptr;
    }
    std::shared_ptr<const TuneTake> take = job->Wait();
    {
      std::lock_guard guard(lock_);
      if (decoding_ == job) {
        decoding_.reset();  // the job's thread is over: it keeps no copy
        had_ = take;
        lets_go = once && take != nullptr;
        let_go_ = lets_go ? take.get() : nullptr;
        return take;
      }
      if (std::shared_ptr<const TuneTake> whole = HadWhole()) return whole;
      if (take == nullptr || take.get() != let_go_) {
        had_ = take;
        return take;
      }
    }
    // Another play that waited for the same job lets go of its take: this
    // one has a take of its own.
    take = Decode(packed_);
    std::lock_guard guard(lock_);
    if (std::shared_ptr<const TuneTake> whole = HadWhole()) return whole;
    had_ = take;
    let_go_ = nullptr;
    return take;
  }

  const formats::PackedTake packed_;
  std::mutex lock_;
  std::weak_ptr<const TuneTake> had_;
  const TuneTake* let_go_ = nullptr;  // `had_`, when a play lets go of it
  std::shared_ptr<BackgroundJob<std::shared_ptr<const TuneTake>>> decoding_;
};

}  // namespace

void SetBuiltTakes(std::span<const uint8_t> packed, bool in_program_file) {
  BuiltBytes() = packed;
  BuiltBytesInProgramFile() = in_program_file;
}

std::unique_ptr<TuneSound> OpenBuiltTakes(std::shared_ptr<const MidiSong> song,
                                          PrerenderedTuneSound::SpansWithoutTakes without) {
  if (BuiltBytes().empty()) return nullptr;
  std::string problem;
  std::optional<formats::PackedTakes> file = formats::ReadPackedTakes(BuiltBytes(), &problem);
  if (!file) {
    audio::TellOnce(audio::SoundProblem::kNoTakes, "the program's takes do not read (" + problem + ")");
    return nullptr;
  }
  if (file->song != TakesKey(*song)) return nullptr;
  std::vector<PrerenderedTake> takes;
  for (const formats::PackedTake& packed : file->takes) {
    takes.push_back(
        PrerenderedTake{packed.from_tick, packed.to_tick, packed.play_frames, std::make_shared<DecodedTake>(packed)});
  }
  return std::make_unique<PrerenderedTuneSound>(std::move(song), std::move(takes), std::move(without));
}

bool LiveTuneForced() {
  const char* live = std::getenv("BELVO_TUNE_LIVE");
  return live != nullptr && std::strcmp(live, "1") == 0;
}

}  // namespace belvo::midi
